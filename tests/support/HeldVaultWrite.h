#pragma once

// A write of vault notes whose first call stops inside its transaction,
// after the write has decided what to store, until the test releases it;
// the writes after it run through.

#include "database/Connection.h"
#include "storage/AppDatabase.h"
#include "vault/VaultEventWriter.h"

#include <QSemaphore>

#include <atomic>

namespace tessaly::test {

struct HeldVaultWrite {
    QSemaphore released;
    std::atomic<int> writes{0};

    VaultEventWriter::SaveNotes save()
    {
        return [this](AppDatabase &database, QList<AppDatabase::NoteWithItems> &notes,
                      const AppDatabase::PrepareWrite &prepare) {
            const bool hold = writes++ == 0;
            database.saveNotesWithItems(notes, [&](Connection &c, QList<AppDatabase::NoteWithItems> &entries) {
                prepare(c, entries);
                if (hold)
                    released.tryAcquire(1, 10000);
            });
        };
    }
    void release() { released.release(); }
};

} // namespace tessaly::test
