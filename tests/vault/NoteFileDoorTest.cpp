// The keeper's door: which texts found in a note's file it writes over, which
// it keeps as a trashed copy first, and which it leaves for the banner.

#include "storage/AppDatabase.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include "platform/ManualClock.h"
#include "platform/TextLimit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestFiles.h"

using namespace tessaly;

namespace {

struct DoorFixture : ::testing::Test {
    QTemporaryDir dir;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<VaultManager> vault;

    void SetUp() override
    {
        const QString vaultPath = dir.filePath(QStringLiteral("Vault"));
        ASSERT_TRUE(QDir().mkpath(vaultPath));
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), clock);
        vault = std::make_unique<VaultManager>(vaultPath, std::make_shared<WriteEchoTracker>(clock));
        vault->setLedger(std::make_shared<NoteFileLedger>(*db, vaultPath));
        vault->ensureDirectories();
    }
};

TEST_F(DoorFixture, WritesOverTheNotesOwnTextsKeepsOrLeavesAnyOther)
{
    using Outcome = VaultKeeper::FileWrite::Outcome;
    using Foreign = VaultKeeper::ForeignText;
    struct Case {
        const char *title;
        const char *row;      // the note's stored text
        QByteArray found;     // what the file holds, written by no one the ledger knows
        bool recorded;        // the ledger knows the program wrote it there
        const char *written;  // the text the door is asked to write
        Foreign foreign;
        Outcome outcome;
        QByteArray file;      // what the file holds after
        const char *kept;     // the trashed copy kept, or none
    };
    const Case cases[] = {
        {"Row text", "+ stored", "+ stored", false, "+ replaced", Foreign::keep, Outcome::written, "+ replaced",
         nullptr},
        {"Before an append", "+ stored\n+ appended", "+ stored", false, "+ stored\n+ appended", Foreign::keep,
         Outcome::written, "+ stored\n+ appended", nullptr},
        {"Before a prepend", "+ prepended\n+ stored", "+ stored", false, "+ prepended\n+ stored", Foreign::keep,
         Outcome::written, "+ prepended\n+ stored", nullptr},
        {"Recorded", "+ mine", "+ older", true, "+ mine", Foreign::keep, Outcome::written, "+ mine", nullptr},
        {"Another program's", "+ mine", "+ theirs", false, "+ mine", Foreign::keep, Outcome::written, "+ mine",
         "+ theirs"},
        {"Row text, delayed", "+ stored", "+ stored", false, "+ typed", Foreign::leave, Outcome::written, "+ typed",
         nullptr},
        {"Another program's, delayed", "+ mine", "+ theirs", false, "+ mine", Foreign::leave, Outcome::leftAlone,
         "+ theirs", nullptr},
        {"Not UTF-8", "+ mine", "\xff\xfe bytes", false, "+ mine", Foreign::keep, Outcome::failed, "\xff\xfe bytes",
         nullptr},
        {"Not UTF-8, delayed", "+ mine", "\xff\xfe bytes", false, "+ mine", Foreign::leave, Outcome::leftAlone,
         "\xff\xfe bytes", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        Note note(title, clock);
        note.rawText = QString::fromUtf8(c.row);
        db->saveNote(note);
        const QString path = vault->noteFilePath(title);
        test::writeFile(path, c.found);
        if (c.recorded)
            vault->ledger()->record(VaultManager::fileName(title), QString::fromUtf8(c.found));

        const VaultKeeper::FileWrite written =
            VaultKeeper::writeNoteFile(*db, *vault, title, QString::fromUtf8(c.written), {}, c.foreign);
        EXPECT_EQ(written.outcome, c.outcome) << written.reason.toStdString();
        EXPECT_EQ(test::readAll(path), c.file);
        const std::optional<Note> kept = db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
        EXPECT_EQ(kept ? std::optional(kept->rawText) : std::nullopt,
                  c.kept ? std::optional(QString::fromUtf8(c.kept)) : std::nullopt);
        EXPECT_TRUE(!kept || kept->deletedAt);
    }
}

// A note kept from before the limits on one line and on the marks of a
// letter is still written: its own file, read back before the write, holds
// such a text too, and is no other program's text too large to keep.
TEST_F(DoorFixture, WritesOverTheOwnFileOfANoteKeptFromBeforeTheLimits)
{
    const struct {
        const char *title;
        QString text;
    } kept[] = {
        {"Long line", QStringLiteral("+ ") + QString(TextLimit::maximumLineBytes, QLatin1Char('a'))},
        {"Stacked marks", QLatin1Char('e') + QString(TextLimit::maximumMarks + 10, QChar(0x0301))},
    };
    for (const auto &c : kept) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(TextLimit::refusal(c.text));
        const QString title = QString::fromUtf8(c.title);
        Note note(title, clock);
        note.rawText = c.text;
        db->saveNote(note);
        const QString path = vault->noteFilePath(title);
        test::writeFile(path, c.text.toUtf8());

        for (const auto foreign : {VaultKeeper::ForeignText::leave, VaultKeeper::ForeignText::keep}) {
            const QString typed = c.text + (foreign == VaultKeeper::ForeignText::leave ? QStringLiteral("\n+ typed")
                                                                                       : QStringLiteral("\n+ saved"));
            const VaultKeeper::FileWrite written = VaultKeeper::writeNoteFile(*db, *vault, title, typed, {}, foreign);
            EXPECT_EQ(written.outcome, VaultKeeper::FileWrite::Outcome::written) << written.reason.toStdString();
            EXPECT_EQ(test::readAll(path), typed.toUtf8());
            note.rawText = typed;
            db->saveNote(note);
        }
        EXPECT_FALSE(db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)")));
    }
}

} // namespace
