#pragma once

// A write of vault notes whose first call stops until the test releases
// it, the writes after it running through: inside its transaction, after it
// has decided what to store (the database's gate taken), or once it has
// committed (the gate free, the writer still busy with it).

#include "database/Connection.h"
#include "storage/AppDatabase.h"
#include "vault/VaultEventWriter.h"

#include <QSemaphore>

#include <atomic>

namespace tessaly::test {

struct HeldVaultWrite {
    enum class Hold { insideTransaction, afterCommit };
    QSemaphore released;
    std::atomic<int> writes{0};

    VaultEventWriter::SaveNotes save(Hold where = Hold::insideTransaction)
    {
        return [this, where](AppDatabase &database, QList<AppDatabase::NoteWithItems> &notes,
                             const AppDatabase::PrepareWrite &prepare) {
            const bool hold = writes++ == 0;
            database.saveNotesWithItems(notes, [&](Connection &c, QList<AppDatabase::NoteWithItems> &entries) {
                prepare(c, entries);
                if (hold && where == Hold::insideTransaction)
                    released.tryAcquire(1, 10000);
            });
            if (hold && where == Hold::afterCommit)
                released.tryAcquire(1, 10000);
        };
    }
    void release() { released.release(); }
};

} // namespace tessaly::test
