// The keeper's door: which texts found in a note's file it writes over, which
// it keeps as a trashed copy first, and which it leaves for the banner; and
// another program's change that meets a write at any of its steps.

#include "storage/AppDatabase.h"
#include "vault/NoteFileDoor.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultFileSystem.h"
#include "vault/SwappedOutWatch.h"
#include "vault/VaultMigrator.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include "platform/ManualClock.h"
#include "platform/TextLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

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
    void TearDown() override
    {
        VaultFileSystem::setAbilities({});
        NoteFileDoor::setWriteStepHook({});
    }
    // A note whose row holds `row`, and its file, when `file` is given.
    QString noteWithFile(const QString &title, const QByteArray &row, const std::optional<QByteArray> &file) const
    {
        Note note(title, clock);
        note.rawText = QString::fromUtf8(row);
        db->saveNote(note);
        const QString path = vault->noteFilePath(title);
        if (file)
            test::writeFile(path, *file);
        return path;
    }
    std::optional<QByteArray> keptCopy(const QString &title) const
    {
        const std::optional<Note> kept = db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
        return kept ? std::optional(kept->rawText.toUtf8()) : std::nullopt;
    }
    // The hidden files the door made beside the note's.
    QStringList doorFiles(const QString &title) const
    {
        return QDir(vault->vaultPath())
            .entryList({QLatin1Char('.') + VaultManager::fileName(title) + QStringLiteral(".tessaly.door.*")},
                       QDir::Files | QDir::Hidden);
    }
    void removeDoorFiles(const QString &title) const
    {
        for (const QString &name : doorFiles(title))
            ASSERT_TRUE(QFile::remove(QDir(vault->vaultPath()).filePath(name))) << name.toStdString();
    }
};

// The roads a write takes, by what the file system can do.
struct Road {
    const char *name;
    VaultFileSystem::Abilities abilities;
};
const Road roads[] = {
    {"swap", {true, true}},
    {"links, no swap", {false, true}},
    {"neither swap nor links", {false, false}},
};

TEST_F(DoorFixture, WritesOverTheNotesOwnTextsKeepsOrLeavesAnyOther)
{
    using Outcome = NoteFileDoor::FileWrite::Outcome;
    using Foreign = NoteFileDoor::ForeignText;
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

        const NoteFileDoor::FileWrite written =
            NoteFileDoor::write(*db, *vault, title, QString::fromUtf8(c.written), {}, c.foreign);
        EXPECT_EQ(written.outcome, c.outcome) << written.reason.toStdString();
        EXPECT_EQ(test::readAll(path), c.file);
        const std::optional<Note> kept = db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
        EXPECT_EQ(kept ? std::optional(kept->rawText) : std::nullopt,
                  c.kept ? std::optional(QString::fromUtf8(c.kept)) : std::nullopt);
        EXPECT_TRUE(!kept || kept->deletedAt);
        // A text kept aside is told of (the banner), even one the read found.
        EXPECT_EQ(written.changeMet, kept.has_value());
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

        for (const auto foreign : {NoteFileDoor::ForeignText::leave, NoteFileDoor::ForeignText::keep}) {
            const QString typed = c.text + (foreign == NoteFileDoor::ForeignText::leave ? QStringLiteral("\n+ typed")
                                                                                       : QStringLiteral("\n+ saved"));
            const NoteFileDoor::FileWrite written = NoteFileDoor::write(*db, *vault, title, typed, {}, foreign);
            EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::written) << written.reason.toStdString();
            EXPECT_EQ(test::readAll(path), typed.toUtf8());
            note.rawText = typed;
            db->saveNote(note);
        }
        EXPECT_FALSE(db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)")));
    }
}

// Another program changes the note's file once, right after one step of the
// door's write (the step hook): whatever the step and the change, its text is
// left in the file (the delayed write, whose banner then asks) or kept as the
// trashed copy (an asked write, which writes its text); a delete is never
// undone. No temporary file is left behind.
TEST_F(DoorFixture, AnotherProgramsChangeThatMeetsAWriteIsLeftOrKeptNeverLost)
{
    using Outcome = NoteFileDoor::FileWrite::Outcome;
    using Foreign = NoteFileDoor::ForeignText;
    using Missing = NoteFileDoor::MissingFile;
    enum class Change { appended, renamedOver, deleted, created };
    const QByteArray stored = "+ stored\n";
    const QByteArray typed = "+ stored\n+ typed\n";
    struct Case {
        const char *what;
        bool fileBefore; // the file holds `stored` when the write starts
        Missing missing;
        Change change;
        Foreign foreign;
        Outcome outcome;
        QByteArray file; // none: no file after
        QByteArray kept; // none: no copy
    };
    const Case cases[] = {
        {"appended, delayed", true, Missing::deleted, Change::appended, Foreign::leave, Outcome::leftAlone,
         stored + "+ theirs\n", {}},
        {"appended, asked", true, Missing::deleted, Change::appended, Foreign::keep, Outcome::written, typed,
         stored + "+ theirs\n"},
        {"renamed over, delayed", true, Missing::deleted, Change::renamedOver, Foreign::leave, Outcome::leftAlone,
         "+ theirs\n", {}},
        {"renamed over, asked", true, Missing::deleted, Change::renamedOver, Foreign::keep, Outcome::written, typed,
         "+ theirs\n"},
        {"deleted, delayed", true, Missing::deleted, Change::deleted, Foreign::leave, Outcome::gone, {}, {}},
        {"deleted, asked", true, Missing::create, Change::deleted, Foreign::keep, Outcome::gone, {}, {}},
        // A new note's first write: the file another program made meanwhile
        // is its text.
        {"created, delayed", false, Missing::create, Change::created, Foreign::leave, Outcome::leftAlone,
         "+ theirs\n", {}},
        {"created, asked", false, Missing::create, Change::created, Foreign::keep, Outcome::written, typed,
         "+ theirs\n"},
    };
    const struct {
        const char *name;
        NoteFileWriteStep step;
    } steps[] = {
        {"read", NoteFileWriteStep::read},
        {"compared", NoteFileWriteStep::compared},
        {"temporary file written", NoteFileWriteStep::tempWritten},
        // Reached only where the old file takes a second name.
        {"held", NoteFileWriteStep::held},
    };
    const auto dropHook = qScopeGuard([] { NoteFileDoor::setWriteStepHook({}); });
    int round = 0;
    for (const Road &road : roads) {
    VaultFileSystem::setAbilities(road.abilities);
    for (const auto &step : steps) {
        for (const Case &c : cases) {
            if (step.step == NoteFileWriteStep::held && (road.abilities.exchange || !road.abilities.hardLinks || !c.fileBefore))
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + step.name + ", " + c.what);
            const QString title = QStringLiteral("Raced %1").arg(++round, 2, 10, QLatin1Char('0'));
            Note note(title, clock);
            note.rawText = QString::fromUtf8(stored);
            db->saveNote(note);
            const QString path = vault->noteFilePath(title);
            if (c.fileBefore)
                test::writeFile(path, stored);
            bool changed = false;
            NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep at, const QString &written) {
                if (at != step.step || written != path || std::exchange(changed, true))
                    return;
                switch (c.change) {
                case Change::appended: {
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
                    file.write("+ theirs\n");
                    break;
                }
                case Change::renamedOver:
                    test::writeFile(path + QStringLiteral(".part"), "+ theirs\n");
                    ASSERT_EQ(std::rename(QFile::encodeName(path + QStringLiteral(".part")).constData(),
                                          QFile::encodeName(path).constData()),
                              0);
                    break;
                case Change::deleted:
                    ASSERT_TRUE(QFile::remove(path));
                    break;
                case Change::created:
                    test::writeFile(path, "+ theirs\n");
                    break;
                }
            });

            const NoteFileDoor::FileWrite written = NoteFileDoor::write(
                *db, *vault, title, QString::fromUtf8(typed), {}, c.foreign, c.missing);
            NoteFileDoor::setWriteStepHook({});
            ASSERT_TRUE(changed);
            EXPECT_EQ(written.outcome, c.outcome) << written.reason.toStdString();
            EXPECT_EQ(written.changeMet, c.outcome != Outcome::gone);
            EXPECT_EQ(QFileInfo::exists(path) ? std::optional(test::readAll(path)) : std::nullopt,
                      c.file.isNull() ? std::nullopt : std::optional(c.file));
            const std::optional<Note> kept = db->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
            EXPECT_EQ(kept ? std::optional(kept->rawText.toUtf8()) : std::nullopt,
                      c.kept.isNull() ? std::nullopt : std::optional(c.kept));
            EXPECT_EQ(QDir(vault->vaultPath()).entryList(QDir::Files | QDir::Hidden).filter(title), c.file.isNull()
                      ? QStringList() : QStringList({VaultManager::fileName(title) + QStringLiteral(".tessaly")}));
        }
    }
    }
}

// A file the caller saw that is gone by the read is a delete too: nothing
// is written; a caller that knew of no file makes it.
TEST_F(DoorFixture, AFileGoneBeforeTheWriteIsMadeOnlyWhenNoneWasKnown)
{
    for (const auto missing : {NoteFileDoor::MissingFile::deleted, NoteFileDoor::MissingFile::create}) {
        const bool made = missing == NoteFileDoor::MissingFile::create;
        SCOPED_TRACE(made ? "none known" : "deleted");
        const QString title = made ? QStringLiteral("New") : QStringLiteral("Deleted");
        const NoteFileDoor::FileWrite written = NoteFileDoor::write(
            *db, *vault, title, QStringLiteral("+ typed"), {}, NoteFileDoor::ForeignText::leave, missing);
        EXPECT_EQ(written.outcome,
                  made ? NoteFileDoor::FileWrite::Outcome::written : NoteFileDoor::FileWrite::Outcome::gone);
        EXPECT_EQ(QFileInfo::exists(vault->noteFilePath(title)), made);
    }
}

// Another program moves the note's file out of the vault and back (mv)
// while the door replaces it: the replace finds no file, looks again, and
// writes over what is back, on every road; nothing is taken for a delete.
TEST_F(DoorFixture, AFileMovedAwayAndBackWhileWrittenIsWritten)
{
    QTemporaryDir away;
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        VaultFileSystem::setAbilities(road.abilities);
        const QString title = QStringLiteral("Moved on %1").arg(QString::fromLatin1(road.name));
        const QString path = noteWithFile(title, "+ stored", QByteArray("+ stored"));
        const QString outside = away.filePath(QStringLiteral("moved.tessaly"));
        int moves = 0;
        NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep step, const QString &written) {
            if (written != path)
                return;
            if (step == NoteFileWriteStep::tempWritten && moves == 0 && QFile::rename(path, outside))
                ++moves;
            else if (step == NoteFileWriteStep::replaced && moves == 1 && QFile::rename(outside, path))
                ++moves;
        });
        const NoteFileDoor::FileWrite written = NoteFileDoor::write(
            *db, *vault, title, QStringLiteral("+ stored\n+ typed"), {}, NoteFileDoor::ForeignText::leave,
            NoteFileDoor::MissingFile::deleted);
        NoteFileDoor::setWriteStepHook({});
        EXPECT_EQ(moves, 2);
        EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::written) << written.reason.toStdString();
        EXPECT_EQ(test::readAll(path), QByteArray("+ stored\n+ typed"));
        EXPECT_EQ(doorFiles(title), QStringList());
    }
}

// A note's file the program may not read (mode 000) fails the write, with
// the read's own reason, for the delayed and the asked write alike: no
// other program changed it, and nothing is written.
TEST_F(DoorFixture, AFileThatCannotBeReadFailsTheWriteWithTheReadsReason)
{
    const QString title = QStringLiteral("Locked");
    const QString path = noteWithFile(title, "+ stored", QByteArray("+ stored"));
    // Permissions do not bind root: its writes run on a thread whose file
    // system user is an unprivileged one, which may enter the folders and
    // make files in the vault.
    for (const QString &folder : {dir.path(), vault->vaultPath()})
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    for (const auto foreign : {NoteFileDoor::ForeignText::leave, NoteFileDoor::ForeignText::keep}) {
        SCOPED_TRACE(foreign == NoteFileDoor::ForeignText::leave ? "delayed" : "asked");
        NoteFileDoor::FileWrite written;
        std::thread([&] {
            if (::geteuid() == 0)
                ::setfsuid(65534);
            written = NoteFileDoor::write(*db, *vault, title, QStringLiteral("+ typed"), {}, foreign,
                                                 NoteFileDoor::MissingFile::deleted);
        }).join();
        EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::failed);
        EXPECT_EQ(written.reason, QString::fromLocal8Bit(std::strerror(EACCES)));
        EXPECT_FALSE(written.changeMet);
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(test::readAll(path), QByteArray("+ stored"));
    EXPECT_EQ(doorFiles(title), QStringList());
}

// Two writers of one file take turns: every step of a write, from the read
// to the replace, runs under the door's lock, which the moves of note files
// take too, so that no other writer of the process comes between them.
TEST_F(DoorFixture, EveryStepOfAWriteHoldsTheDoorsLock)
{
    const QString title = QStringLiteral("Locked in turn");
    const QString path = noteWithFile(title, "+ stored", QByteArray("+ stored"));
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        VaultFileSystem::setAbilities(road.abilities);
        QStringList unlocked;
        int steps = 0;
        NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep step, const QString &written) {
            if (written != path)
                return;
            ++steps;
            // Another thread of the process asks for the lock meanwhile.
            const bool free = std::async(std::launch::async, [] {
                const bool taken = NoteFileDoor::writes().try_lock();
                if (taken)
                    NoteFileDoor::writes().unlock();
                return taken;
            }).get();
            if (free)
                unlocked.append(QString::number(int(step)));
        });
        const NoteFileDoor::FileWrite written = NoteFileDoor::write(
            *db, *vault, title, QStringLiteral("+ stored\n+ ") + QString::fromLatin1(road.name));
        NoteFileDoor::setWriteStepHook({});
        EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::written) << written.reason.toStdString();
        EXPECT_GE(steps, 4);
        EXPECT_EQ(unlocked, QStringList());
    }
}

// The door's hidden names are cut to leave room for their random part; a
// long title's keeps ".tessaly", so that the start's sweep finds it, in any
// script, and keeps its text for the note whose file name it begins.
TEST_F(DoorFixture, TheStartFindsTheHiddenFilesOfTheLongestTitles)
{
    const struct {
        const char *what;
        QString title;
    } cases[] = {
        {"short", QStringLiteral("Short")},
        {"76 CJK letters", QString(76, QChar(0x4e00))},
        {"77 CJK letters", QString(77, QChar(0x4e8c))},
        {"80 CJK letters", QString(80, QChar(0x4e09))},
        {"116 Cyrillic letters", QString(116, QChar(0x0436))},
        {"the longest name of two-byte letters", QString(VaultManager::maxFileNameBytes, QChar(0x00e9))},
    };
    QStringList titles;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = noteWithFile(c.title, "+ stored", QByteArray("+ stored"));
        const QString hidden = VaultFileSystem::writeTemporaryBeside(path, "+ theirs");
        EXPECT_LE(QFile::encodeName(QFileInfo(hidden).fileName()).size(), 255);
        titles.append(c.title);
    }
    titles.sort();

    EXPECT_EQ(NoteFileDoor::sweep(*db, *vault), titles);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keptCopy(c.title), std::optional(QByteArray("+ theirs")));
    }
    EXPECT_EQ(QDir(vault->vaultPath()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

// The temporary file beside the note's takes a name of its own: the longest
// name a note's file has still leaves room for it.
TEST_F(DoorFixture, WritesTheFileOfTheLongestName)
{
    const QString title(VaultManager::maxFileNameBytes, QChar(0x00e9)); // two bytes each: cut to the limit
    const QString path = vault->noteFilePath(title);
    for (const char *text : {"+ made", "+ replaced"}) {
        SCOPED_TRACE(text);
        const NoteFileDoor::FileWrite written = NoteFileDoor::write(*db, *vault, title, QString::fromUtf8(text));
        EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::written) << written.reason.toStdString();
        EXPECT_EQ(test::readAll(path), QByteArray(text));
    }
    EXPECT_EQ(QDir(vault->vaultPath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A program that opened the note's file before the write and writes to it
// after the replace writes to the old file, no longer under the note's
// name: its line is kept wherever the old file keeps a name of its own
// (swapped out, or held by a link where the file system cannot swap), put
// back for the delayed write, kept as the copy for an asked one.
TEST_F(DoorFixture, ALineWrittenThroughADescriptorOpenedBeforeTheReplaceIsKept)
{
    using Outcome = NoteFileDoor::FileWrite::Outcome;
    const QByteArray stored = "+ stored\n";
    const QByteArray typed = "+ stored\n+ typed\n";
    int round = 0;
    for (const Road &road : roads) {
        if (!road.abilities.exchange && !road.abilities.hardLinks)
            continue; // the window left there (see NoteFileDoor)
        VaultFileSystem::setAbilities(road.abilities);
        for (const auto foreign : {NoteFileDoor::ForeignText::keep, NoteFileDoor::ForeignText::leave}) {
            const bool keep = foreign == NoteFileDoor::ForeignText::keep;
            SCOPED_TRACE(std::string(road.name) + (keep ? ", asked" : ", delayed"));
            const QString title = QStringLiteral("Held open %1").arg(++round);
            const QString path = noteWithFile(title, stored, stored);
            int fd = -1;
            NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep at, const QString &written) {
                if (written != path)
                    return;
                // Opened after the door looked for a writer (one before
                // takes the in-place road).
                if (at == NoteFileWriteStep::tempWritten)
                    fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (at == NoteFileWriteStep::swapped && fd >= 0) {
                    ASSERT_EQ(::write(fd, "+ theirs\n", 9), 9);
                    ::close(std::exchange(fd, -1));
                }
            });
            const NoteFileDoor::FileWrite written =
                NoteFileDoor::write(*db, *vault, title, QString::fromUtf8(typed), {}, foreign);
            NoteFileDoor::setWriteStepHook({});
            ASSERT_EQ(fd, -1) << "the line was never written";
            EXPECT_EQ(written.outcome, keep ? Outcome::written : Outcome::leftAlone) << written.reason.toStdString();
            EXPECT_TRUE(written.changeMet);
            EXPECT_EQ(test::readAll(path), keep ? typed : stored + "+ theirs\n");
            EXPECT_EQ(keptCopy(title), keep ? std::optional(stored + "+ theirs\n") : std::nullopt);
            EXPECT_EQ(doorFiles(title), QStringList());
        }
    }
}

// A program that keeps the note's file open for writing across the write
// and writes to it later (a logger, `exec 3>>file`): the door writes the
// new text into that same file, so that the program's lines land after the
// note's text in the note's file, on every road, whatever the file system
// can do; lines it appends in the middle of the write follow the new text
// too, a shorter one or a longer one. Nothing is swapped out, watched or
// left hidden.
TEST_F(DoorFixture, AProgramHoldingTheFileOpenWritesAfterTheNotesTextInTheNotesFile)
{
    const struct {
        const char *what;
        QByteArray stored;
        QByteArray typed;
        bool appendsInTheMiddle;
    } cases[] = {
        {"longer", "+ stored\n", "+ stored\n+ typed\n", false},
        {"shorter", "+ stored\n+ more stored\n", "+ short\n", false},
        {"longer, an append in the middle", "+ stored\n", "+ stored\n+ typed and typed\n", true},
        {"shorter, an append in the middle", "+ stored\n+ more stored\n+ and more\n", "+ short\n", true},
    };
    int round = 0;
    for (const Road &road : roads) {
        VaultFileSystem::setAbilities(road.abilities);
        for (const auto &c : cases) {
            for (const auto foreign : {NoteFileDoor::ForeignText::keep, NoteFileDoor::ForeignText::leave}) {
                SCOPED_TRACE(std::string(road.name) + ", " + c.what
                             + (foreign == NoteFileDoor::ForeignText::keep ? ", asked" : ", delayed"));
                const QString title = QStringLiteral("Kept open %1").arg(++round);
                const QString path = noteWithFile(title, c.stored, c.stored);
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                const auto closeFd = qScopeGuard([fd] { ::close(fd); });
                QByteArray theirs;
                NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep at, const QString &written) {
                    if (at == NoteFileWriteStep::inPlaceMiddle && written == path && c.appendsInTheMiddle) {
                        ASSERT_EQ(::write(fd, "+ meanwhile\n", 12), 12);
                        theirs += "+ meanwhile\n";
                    }
                });
                const NoteFileDoor::FileWrite written =
                    NoteFileDoor::write(*db, *vault, title, QString::fromUtf8(c.typed), {}, foreign);
                NoteFileDoor::setWriteStepHook({});
                EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::written) << written.reason.toStdString();
                EXPECT_EQ(theirs.isEmpty(), !c.appendsInTheMiddle);
                EXPECT_EQ(test::readAll(path), c.typed + theirs);
                ASSERT_EQ(::write(fd, "+ late\n", 7), 7);
                EXPECT_EQ(test::readAll(path), c.typed + theirs + "+ late\n");
                EXPECT_EQ(SwappedOutWatch::watched(), 0);
                EXPECT_EQ(doorFiles(title), QStringList());
                EXPECT_FALSE(keptCopy(title));
            }
        }
    }
}

// A program that opened the note's file only between the door's look for
// a writer and its replace is left to the watch of the old file: its line
// written long after goes back in place (the banner asks), through a swap
// or, where names cannot be swapped, a rename, and no hidden file stays.
TEST_F(DoorFixture, AProgramThatOpensTheFileRightAfterTheLookForAWriterLosesNothing)
{
    const QByteArray stored = "+ stored\n";
    int round = 0;
    for (const Road &road : roads) {
        if (!road.abilities.exchange && !road.abilities.hardLinks)
            continue; // the window left there (see NoteFileDoor)
        VaultFileSystem::setAbilities(road.abilities);
        SCOPED_TRACE(road.name);
        const QString title = QStringLiteral("Opened late %1").arg(++round);
        const QString path = noteWithFile(title, stored, stored);
        int fd = -1;
        NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep at, const QString &written) {
            if (at == NoteFileWriteStep::tempWritten && written == path)
                fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        });
        const NoteFileDoor::FileWrite written = NoteFileDoor::write(
            *db, *vault, title, QStringLiteral("+ typed\n"), {}, NoteFileDoor::ForeignText::leave);
        NoteFileDoor::setWriteStepHook({});
        ASSERT_GE(fd, 0);
        EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::written) << written.reason.toStdString();
        EXPECT_EQ(test::readAll(path), QByteArray("+ typed\n"));
        ASSERT_EQ(::write(fd, "+ late\n", 7), 7);
        ::close(fd);
        QDeadlineTimer deadline(30000);
        while (SwappedOutWatch::watched() > 0 && !deadline.hasExpired())
            QThread::msleep(10);
        ASSERT_EQ(SwappedOutWatch::watched(), 0);
        EXPECT_EQ(test::readAll(path), stored + "+ late\n");
        EXPECT_EQ(doorFiles(title), QStringList());
    }
}

// The process ends in the middle of an in-place write (a kill: nothing
// after the step runs). The next start tells from the old text's hidden
// copy and the ledger what the file holds: a mix of the two is kept aside
// as it is and gives way to the row's text; the new text whole, with the
// other program's later line after it, stays for the watcher; the old text
// stays. No hidden file is left, and no line of the other program's lost.
TEST_F(DoorFixture, AWriteInPlaceCutOffByAKillIsPutRightAtTheStart)
{
    struct Killed {};
    const QByteArray stored = "+ stored line one\n+ stored line two\n";
    const QByteArray typed = "+ typed, in place of both lines\n";
    const struct {
        const char *what;
        NoteFileWriteStep step;
        QByteArray file;      // what the file holds after the start
        bool mixKept;         // the mix is kept as the trashed copy
    } cases[] = {
        {"the copy made", NoteFileWriteStep::inPlaceCopied, stored + "+ late\n", false},
        {"half written", NoteFileWriteStep::inPlaceMiddle, typed, true},
        {"written whole", NoteFileWriteStep::replaced, typed + "+ late\n", false},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString title = QStringLiteral("Cut %1").arg(++round);
        // The row holds the text being written, as it does for every write
        // of the editor's; the file an older text of the program's.
        const QString path = noteWithFile(title, typed, stored);
        vault->ledger()->record(VaultManager::fileName(title), QString::fromUtf8(stored));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep at, const QString &written) {
            if (at == c.step && written == path)
                throw Killed{};
        });
        EXPECT_THROW(NoteFileDoor::write(*db, *vault, title, QString::fromUtf8(typed)), Killed);
        NoteFileDoor::setWriteStepHook({});
        ASSERT_EQ(doorFiles(title).size(), 1);
        const QByteArray mix = test::readAll(path);
        if (c.mixKept) {
            ASSERT_TRUE(mix != stored && mix != typed) << mix.toStdString();
        }
        // The other program writes on after the kill.
        ASSERT_EQ(::write(fd, "+ late\n", 7), 7);

        NoteFileDoor::sweep(*db, *vault);

        EXPECT_EQ(test::readAll(path), c.file);
        EXPECT_EQ(keptCopy(title), c.mixKept ? std::optional(mix + "+ late\n") : std::nullopt);
        EXPECT_EQ(doorFiles(title), QStringList());
    }
}

// A hidden file of the door's that another program holds open for writing
// (across a quit or a kill of ours) is left by the start's sweep, which
// keeps it once no program holds it.
TEST_F(DoorFixture, TheStartLeavesAHiddenFileAnotherProgramHoldsOpen)
{
    noteWithFile(QStringLiteral("Held"), "+ stored", QByteArray("+ stored"));
    const QString hidden = vault->vaultPath() + QStringLiteral("/.Held.tessaly.door.k3x9a");
    test::writeFile(hidden, "+ stored\n+ theirs\n");
    const int fd = ::open(QFile::encodeName(hidden).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    NoteFileDoor::sweep(*db, *vault);
    EXPECT_EQ(doorFiles(QStringLiteral("Held")), QStringList({QStringLiteral(".Held.tessaly.door.k3x9a")}));
    ASSERT_EQ(::write(fd, "+ later\n", 8), 8);
    ::close(fd);
    NoteFileDoor::sweep(*db, *vault);
    EXPECT_EQ(keptCopy(QStringLiteral("Held")), std::optional(QByteArray("+ stored\n+ theirs\n+ later\n")));
    EXPECT_EQ(doorFiles(QStringLiteral("Held")), QStringList());
}

// The door's hidden files are its own business: one another program
// removes (a cleaner of dot files) is no delete of the note's file, and a
// write whose text took the note's place is written, whatever became of the
// file it replaced.
TEST_F(DoorFixture, AHiddenFileRemovedByAnotherProgramIsNoDeleteOfTheNotesFile)
{
    const struct {
        const char *what;
        NoteFileWriteStep step;
        bool swaps; // reached only where the old file takes a name of its own
    } removals[] = {
        {"the temporary file, before the replace", NoteFileWriteStep::tempWritten, false},
        {"the old file, before it is read", NoteFileWriteStep::swapped, true},
        {"the old file, read, before it is removed", NoteFileWriteStep::swappedOutRead, true},
    };
    int round = 0;
    for (const Road &road : roads) {
        VaultFileSystem::setAbilities(road.abilities);
        for (const auto &removal : removals) {
            if (removal.swaps && !road.abilities.exchange && !road.abilities.hardLinks)
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + removal.what);
            const QString title = QStringLiteral("Cleaned %1").arg(++round);
            const QString path = noteWithFile(title, "+ stored", QByteArray("+ stored"));
            bool removed = false;
            NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep at, const QString &written) {
                if (at == removal.step && written == path && !std::exchange(removed, true))
                    removeDoorFiles(title);
            });
            const NoteFileDoor::FileWrite written =
                NoteFileDoor::write(*db, *vault, title, QStringLiteral("+ typed"), {},
                                           NoteFileDoor::ForeignText::leave, NoteFileDoor::MissingFile::deleted);
            NoteFileDoor::setWriteStepHook({});
            ASSERT_TRUE(removed);
            EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::written) << written.reason.toStdString();
            EXPECT_EQ(test::readAll(path), QByteArray("+ typed"));
            EXPECT_TRUE(vault->ledger()->holds(VaultManager::fileName(title), QStringLiteral("+ typed")));
            EXPECT_EQ(doorFiles(title), QStringList());
        }
    }
}

// Two changes of another program meet one delayed write: the first goes
// back in place for the banner, the second, which the door finds under the
// hidden name after swapping back, is kept as the copy, and no hidden file
// stays.
TEST_F(DoorFixture, ASecondChangeThatMeetsAWriteIsKeptAndItsFileGoes)
{
    int round = 0;
    for (const Road &road : roads) {
        if (!road.abilities.exchange && !road.abilities.hardLinks)
            continue; // nothing is swapped there
        VaultFileSystem::setAbilities(road.abilities);
        SCOPED_TRACE(road.name);
        const QString title = QStringLiteral("Twice %1").arg(++round);
        const QString path = noteWithFile(title, "+ stored\n", QByteArray("+ stored\n"));
        NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep at, const QString &written) {
            if (written != path)
                return;
            if (at == NoteFileWriteStep::compared) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
                file.write("+ first\n");
            }
            if (at == NoteFileWriteStep::swappedOutRead) {
                test::writeFile(path + QStringLiteral(".part"), "+ second\n");
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::rename(path + QStringLiteral(".part"), path));
            }
        });
        const NoteFileDoor::FileWrite written = NoteFileDoor::write(
            *db, *vault, title, QStringLiteral("+ typed\n"), {}, NoteFileDoor::ForeignText::leave);
        NoteFileDoor::setWriteStepHook({});
        EXPECT_EQ(written.outcome, NoteFileDoor::FileWrite::Outcome::leftAlone);
        EXPECT_EQ(test::readAll(path), QByteArray("+ stored\n+ first\n"));
        EXPECT_EQ(keptCopy(title), std::optional(QByteArray("+ second\n")));
        EXPECT_EQ(doorFiles(title), QStringList());
    }
}

// A process ended between a swap and the swap back leaves another
// program's text in a hidden file: the start keeps it as the copy and
// removes the file; a text of the note's own just goes, and bytes that
// cannot become a note stay where they are.
TEST_F(DoorFixture, TheStartKeepsWhatTheDoorsHiddenFilesHoldAndRemovesThem)
{
    noteWithFile(QStringLiteral("Left"), "+ stored", QByteArray("+ stored"));
    const QString folder = vault->vaultPath() + QLatin1Char('/');
    test::writeFile(folder + QStringLiteral(".Left.tessaly.door.k3x9a"), "+ theirs");
    test::writeFile(folder + QStringLiteral(".Left.tessaly.door.p0q1r"), "+ stored");
    test::writeFile(folder + QStringLiteral(".Gone.tessaly.door.z7y6x"), "+ of a file no note has");
    // Named as earlier versions named them.
    test::writeFile(folder + QStringLiteral(".Left.tessaly.3kq9zt0bxa1c"), "+ theirs, earlier");
    test::writeFile(folder + QStringLiteral(".Left.tessaly.door.b1n4r"), "\xff\xfe");
    // Other programs' hidden files.
    test::writeFile(folder + QStringLiteral(".Left.tessaly.part"), "+ a download");
    test::writeFile(folder + QStringLiteral(".Left.tessaly.syncthing"), "+ a sync");

    VaultMigrator::reconcile(*vault, *db);

    QStringList kept;
    for (const Note &note : db->fetchTrashedNotes())
        kept.append(note.title + QStringLiteral(": ") + note.rawText);
    kept.sort();
    EXPECT_EQ(kept, QStringList({QStringLiteral("Gone (changed on disk): + of a file no note has"),
                                 QStringLiteral("Left (changed on disk): + theirs"),
                                 QStringLiteral("Left (changed on disk): + theirs, earlier")}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral(".Left.tessaly.door.b1n4r"), QStringLiteral(".Left.tessaly.part"),
                           QStringLiteral(".Left.tessaly.syncthing")}));
}

// A read lease makes the process the signal owner of the file it reads:
// another process opening the file for writing meanwhile sends SIGIO,
// whose default would end the program. Once the door has read a file it
// swapped out, that signal ends nothing.
TEST_F(DoorFixture, ALeaseBreakSignalEndsNoProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString title = QStringLiteral("Leased");
    noteWithFile(title, "+ stored", QByteArray("+ theirs"));
    EXPECT_EXIT(
        {
            // Another program's text is swapped out and read under a lease.
            const NoteFileDoor::FileWrite written = NoteFileDoor::write(*db, *vault, title, QStringLiteral("+ typed"));
            std::raise(SIGIO);
            std::exit(written.outcome == NoteFileDoor::FileWrite::Outcome::written ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
