/*
 * Exercises VaultManager on real files in a temporary folder: how titles become file names, and
 * how notes, settings, metadata and trashed files are written, moved, listed and refused. The name
 * tests call static functions; the others share a fixture that lays out the folders first and
 * hands the vault a tracker, in which successful writes of notes and settings are recorded. Titles
 * pass through the same name rule for the note file, its metadata and its trashed copy, so a
 * change of that rule reaches the file tests too. A refused operation is expected to throw
 * VaultError, and several tests then read the old bytes back from disk.
 */
#include "vault/NoteMeta.h"
#include "vault/VaultError.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"

#include "platform/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TestFiles.h"

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace tessaly;

using tessaly::test::FileSizeLimit;
using tessaly::test::readAll;
using tessaly::test::writeFile;

namespace {

// Each test gets a folder of its own with the layout already made. The tracker runs on a manual
// clock, so time passes for it when a test advances the clock, and it is shared because some tests
// open a second manager with it.
struct VaultFixture : ::testing::Test {
    QTemporaryDir dir;
    // Declared before the tracker, which is constructed from it: members are initialised in the
    // order of their declaration.
    ManualClock clock;
    std::shared_ptr<WriteEchoTracker> tracker = std::make_shared<WriteEchoTracker>(clock);
    std::unique_ptr<VaultManager> vault;

    void SetUp() override
    {
        vault = std::make_unique<VaultManager>(dir.path(), tracker);
        vault->ensureDirectories();
    }
    QString at(const QString &relative) const { return dir.filePath(relative); }
};

} // namespace

// Separators, line breaks, control and format characters become a dash, and a run of dashes ends
// up as one: in "line -\r\n- one" the break merges with the dashes around it. Blanks and dashes at
// the ends go first, then leading dots, and what stood behind the dots is not trimmed again:
// "-.-x" loses its first dash, then the dot, and stays "-x". A title with nothing left becomes
// Untitled.
TEST(VaultFileName, RuleTable)
{
    const QString longWord = QString(300, QLatin1Char('a'));
    const QString emoji = QStringLiteral("👩‍💻"); // woman, ZWJ, laptop: 11 UTF-8 bytes
    // The long rows count UTF-8 bytes, not characters. 243 letters and one é of two bytes fill
    // 245, so the second é is dropped. 242 letters, an é and a further accent would take 246, and
    // since the accent cannot be cut off alone, the whole character goes and 242 bytes remain.
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {QStringLiteral("Plan"), QStringLiteral("Plan")},
        {QStringLiteral("a:b/c\\d"), QStringLiteral("a-b-c-d")},
        {QStringLiteral("line\none"), QStringLiteral("line-one")},
        {QStringLiteral("line -\r\n- one"), QStringLiteral("line - one")},
        {QStringLiteral("x\u0085y\u2028z\u2029w"), QStringLiteral("x-y-z-w")},
        {QStringLiteral("tab\there"), QStringLiteral("tab-here")},
        {QStringLiteral("soft\u00ADhyphen"), QStringLiteral("soft-hyphen")}, // Cf
        {QStringLiteral("bell\u0007"), QStringLiteral("bell")},
        {QStringLiteral("\u00A0 nbsp\u3000"), QStringLiteral("nbsp")}, // Zs trimmed
        {QStringLiteral(" . dots"), QStringLiteral(" dots")}, // blanks after dots stay
        {QStringLiteral("-.-x"), QStringLiteral("-x")},
        {QStringLiteral("..."), QStringLiteral("Untitled")},
        {QStringLiteral("   "), QStringLiteral("Untitled")},
        {QStringLiteral(""), QStringLiteral("Untitled")},
        {emoji, QStringLiteral("👩-💻")},
        {longWord, QString(245, QLatin1Char('a'))},
        {QString(243, QLatin1Char('a')) + QStringLiteral("éé"), QString(243, QLatin1Char('a')) + QStringLiteral("é")},
        {QString(240, QLatin1Char('a')) + QStringLiteral("é\u0301xy"), QString(240, QLatin1Char('a'))
             + QStringLiteral("é\u0301x")}, // 245 bytes exactly
        // e and a combining accent are one character: never split
        {QString(242, QLatin1Char('a')) + QStringLiteral("é\u0301"), QString(242, QLatin1Char('a'))},
    };
    for (const auto &c : cases) {
        const QString name = VaultManager::fileName(c.title);
        EXPECT_EQ(name, c.name) << c.title.toStdString();
        // The trash puts .meta.json behind a name, 10 bytes, so 245 just fits the 255 bytes that
        // common file systems allow for one name.
        EXPECT_LE(name.toUtf8().size(), 245);
    }
}

TEST(VaultFileName, UniqueTitleNumbersTakenNames)
{
    // The set holds file names, not titles: a title is a clash when the name made from it is in
    // here.
    const QSet<QString> taken = {QStringLiteral("Plan"), QStringLiteral("Plan (2)"), QStringLiteral("a-b"),
                                 QStringLiteral("Untitled")};
    EXPECT_EQ(VaultManager::uniqueTitle(QStringLiteral("Free"), taken), QStringLiteral("Free"));
    EXPECT_EQ(VaultManager::uniqueTitle(QStringLiteral("Plan"), taken), QStringLiteral("Plan (3)"));
    // A number already in the title is part of it: the new one is added behind it, not counted up
    // to (3).
    EXPECT_EQ(VaultManager::uniqueTitle(QStringLiteral("Plan (2)"), taken), QStringLiteral("Plan (2) (2)"));
    // Different titles that give one file name are a clash too.
    EXPECT_EQ(VaultManager::uniqueTitle(QStringLiteral("a/b"), taken), QStringLiteral("a/b (2)"));
    // Nothing of this title survives in a file name, so the number goes behind Untitled and not
    // behind the colons.
    EXPECT_EQ(VaultManager::uniqueTitle(QStringLiteral(":::"), taken), QStringLiteral("Untitled (2)"));
    EXPECT_EQ(VaultManager::uniqueTitle(QString(), taken), QStringLiteral("Untitled (2)"));

    // A title at the length limit is shortened so that the number survives.
    const QString longTitle = QString(300, QChar(0x00E9)); // 600 bytes
    // The taken name is 122 characters of two bytes, 244 in all, as one more would make 246.
    const QSet<QString> longTaken = {VaultManager::fileName(longTitle)};
    const QString unique = VaultManager::uniqueTitle(longTitle, longTaken);
    EXPECT_TRUE(unique.endsWith(QStringLiteral(" (2)")));
    // The name has to be checked as well as the title. Were the number added to the uncut title,
    // the name rule would cut it off again and give the taken name once more. With the number's 4
    // bytes, 241 are left, enough for 120 of the two-byte characters.
    EXPECT_TRUE(VaultManager::fileName(unique).endsWith(QStringLiteral(" (2)")));
    EXPECT_LE(VaultManager::fileName(unique).toUtf8().size(), 245);
    EXPECT_FALSE(longTaken.contains(VaultManager::fileName(unique)));
}

TEST_F(VaultFixture, LayoutAndNoteWritesAreRecorded)
{
    EXPECT_TRUE(QDir(at(QStringLiteral(".tessaly/meta"))).exists());
    EXPECT_TRUE(QDir(at(QStringLiteral(".tessaly/trash"))).exists());
    EXPECT_TRUE(QDir(at(QStringLiteral("media"))).exists());
    EXPECT_TRUE(vault->createdSideFolder());
    // A second manager on the same folder finds the layout in place, so the flag tells whether
    // this manager's own call made the side folder, not whether the folder exists.
    VaultManager again(dir.path(), tracker);
    again.ensureDirectories();
    EXPECT_FALSE(again.createdSideFolder());

    vault->writeNote(QStringLiteral("Trip: Rome"), QStringLiteral("# Rome\n+ tickets"));
    const QString path = at(QStringLiteral("Trip- Rome.tessaly"));
    EXPECT_EQ(readAll(path), QByteArray("# Rome\n+ tickets"));
    // Two seconds pass on the manual clock, without waiting, and the write must still be known as
    // the program's own.
    clock.advance(2.0);
    EXPECT_TRUE(tracker->isEcho(path, QStringLiteral("# Rome\n+ tickets")));

    vault->writeSettings(VaultSettings::defaults());
    EXPECT_EQ(readAll(vault->settingsFilePath()), VaultSettings::defaults().toJson());
    // Settings are compared as bytes, the note above as text.
    EXPECT_TRUE(tracker->isEchoData(vault->settingsFilePath(), VaultSettings::defaults().toJson()));
}

// A write the disk cannot take (here: past the file size limit, as on a
// full disk) throws and leaves the old file whole; a note or settings file
// is not recorded as the program's own write either, so what the file still
// holds is never mistaken for it.
TEST_F(VaultFixture, WriteThatTheDiskRefusesThrowsAndKeepsTheOldFile)
{
    // The new contents are made much longer than the old ones, so that a limit just above the old
    // size stops them partway.
    const QString title = QStringLiteral("Precious");
    const QString text = QStringLiteral("+ every word of it\n").repeated(40);
    VaultSettings settings;
    settings.defaultCategoryOrder = QStringList(30, QStringLiteral("highlight"));
    NoteMeta meta;
    meta.isPinned = true;
    meta.ttlEnabled = true;
    meta.ttlDays = 7;
    meta.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    NoteMeta oldMeta;
    // The old metadata is pinned because default metadata leaves no file, and there would be no
    // old bytes to compare with.
    oldMeta.isPinned = true;
    oldMeta.createdAt = meta.createdAt;

    struct Case {
        const char *name;
        QString path;
        std::function<void()> writeOld;
        std::function<void()> writeNew;
        QByteArray newBytes;
        bool recorded; // a successful write is recorded in the echo tracker
    };
    // Each case pairs a short old write with a longer new one. Metadata is the case that is not
    // recorded in the tracker even when its write succeeds.
    const Case cases[] = {
        {"note", vault->noteFilePath(title), [&] { vault->writeNote(title, QStringLiteral("old")); },
         [&] { vault->writeNote(title, text); }, text.toUtf8(), true},
        {"settings", vault->settingsFilePath(), [&] { vault->writeSettings(VaultSettings::defaults()); },
         [&] { vault->writeSettings(settings); }, settings.toJson(), true},
        {"meta", vault->metaFilePath(title), [&] { vault->writeMeta(title, oldMeta); },
         [&] { vault->writeMeta(title, meta); }, meta.toJson(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.writeOld();
        const QByteArray before = readAll(c.path);
        // Guards the setup: new bytes that fit under the limit would be written without an error
        // and the case would prove nothing.
        ASSERT_LT(before.size(), c.newBytes.size());
        std::optional<QString> failure;
        {
            // The limit is one byte above the old size: the note "old" has 3 bytes, so 4 are
            // allowed, while its new text needs 760. It holds for this block, so that the checks
            // and the second write below run without it.
            FileSizeLimit limit(rlim_t(before.size()) + 1);
            ASSERT_TRUE(limit.isActive());
            try {
                c.writeNew();
            } catch (const VaultError &error) {
                failure = error.message();
            }
        }
        ASSERT_TRUE(failure.has_value()) << "the failed write was reported as success";
        // The message has to name the file that could not be written.
        EXPECT_TRUE(failure->contains(c.path)) << failure->toStdString();
        EXPECT_EQ(readAll(c.path), before);
        EXPECT_FALSE(tracker->isEchoData(c.path, c.newBytes));

        // The same write goes through once the limit is lifted, which shows that the limit caused
        // the failure and that the failed try left nothing in the way.
        c.writeNew();
        EXPECT_EQ(readAll(c.path), c.newBytes);
        EXPECT_EQ(tracker->isEchoData(c.path, c.newBytes), c.recorded);
    }
    // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
    const QStringList sideFiles = QDir(at(QStringLiteral(".tessaly"))).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(sideFiles, QStringList{QStringLiteral("settings.json")}) << "a temporary file is left behind";
    EXPECT_EQ(QDir(at(QStringLiteral(".tessaly/meta"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{title + QStringLiteral(".json")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{title + QStringLiteral(".tessaly")});
}

TEST_F(VaultFixture, EnsureDirectoriesNeedsTheVaultFolderAndFailsOnAFileInTheWay)
{
    // The parent folder is missing as well, as when a drive is not mounted. Creating the path
    // would start an empty vault in the wrong place, so not even the parent may appear.
    VaultManager missing(at(QStringLiteral("unmounted/Notes")), tracker);
    EXPECT_THROW(missing.ensureDirectories(), VaultError);
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("unmounted"))));

    QDir().mkpath(at(QStringLiteral("other")));
    // A plain file stands where the side folder belongs. The call must fail before it makes the
    // media folder, so that no half layout is left.
    writeFile(at(QStringLiteral("other/.tessaly")), "file");
    VaultManager blocked(at(QStringLiteral("other")), tracker);
    EXPECT_THROW(blocked.ensureDirectories(), VaultError);
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("other/media"))));
}

TEST_F(VaultFixture, LongestTitleStillGetsAllItsFiles)
{
    // 800 bytes of title give a name of 244. The trashed metadata adds 10 more, 254 in all, so the
    // way through the trash tests the longest file name and not just the note's own.
    const QString title = QString(400, QChar(0x00E9));
    const NoteMeta pinned{true, false, std::nullopt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)};
    vault->writeNote(title, QStringLiteral("long"));
    vault->writeMeta(title, pinned);
    EXPECT_EQ(readAll(vault->noteFilePath(title)), QByteArray("long"));
    vault->moveToTrash(title);
    EXPECT_TRUE(QFile::exists(vault->trashedMetaFilePath(title)));
    vault->restoreFromTrash(title);
    EXPECT_EQ(NoteMeta::readFile(vault->metaFilePath(title)), pinned);
}

TEST_F(VaultFixture, MetaFileExistsOnlyWhileNonDefault)
{
    const NoteMeta pinned{true, false, std::nullopt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)};
    vault->writeMeta(QStringLiteral("a/b"), pinned);
    const QString path = at(QStringLiteral(".tessaly/meta/a-b.json"));
    EXPECT_EQ(readAll(path), pinned.toJson());
    EXPECT_EQ(NoteMeta::readFile(path), pinned);

    // The creation date stays set, yet without the pin the metadata counts as default: a date
    // alone does not keep a file.
    NoteMeta plain = pinned;
    plain.isPinned = false;
    vault->writeMeta(QStringLiteral("a/b"), plain);
    EXPECT_FALSE(QFile::exists(path));
    vault->writeMeta(QStringLiteral("a/b"), plain); // again: nothing to remove
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(VaultFixture, RenamesNeverReplaceAnotherNotesFile)
{
    vault->writeNote(QStringLiteral("Old"), QStringLiteral("old text"));
    vault->writeMeta(QStringLiteral("Old"), NoteMeta{true, false, std::nullopt, QDateTime::currentDateTimeUtc()});

    // Same file name: nothing happens, even though the titles differ.
    vault->renameNoteFile(QStringLiteral("Old"), QStringLiteral("Old\t"));
    // The tab becomes a dash at the end, which is trimmed, so both titles give the name Old.
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("Old.tessaly"))));
    // No source: nothing happens.
    vault->renameNoteFile(QStringLiteral("Nothing"), QStringLiteral("Else"));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("Else.tessaly"))));

    vault->writeNote(QStringLiteral("Other"), QStringLiteral("another note's text"));
    EXPECT_THROW(vault->renameNoteFile(QStringLiteral("Old"), QStringLiteral("Other")), VaultError);
    EXPECT_EQ(readAll(at(QStringLiteral("Other.tessaly"))), QByteArray("another note's text"));
    EXPECT_EQ(readAll(at(QStringLiteral("Old.tessaly"))), QByteArray("old text"));
    // Its metadata stays too while both note files are there.
    writeFile(at(QStringLiteral(".tessaly/meta/Other.json")), "other meta");
    // The rename of the note was refused just before, so Other.json still belongs to another note
    // and must not be replaced.
    EXPECT_THROW(vault->renameMetaFile(QStringLiteral("Old"), QStringLiteral("Other")), VaultError);
    EXPECT_EQ(readAll(at(QStringLiteral(".tessaly/meta/Other.json"))), QByteArray("other meta"));

    // Two names of one file (as names differing in letter case are on a
    // volume that ignores case): the rename must not remove the file.
    ASSERT_EQ(::link(QFile::encodeName(at(QStringLiteral("Old.tessaly"))).constData(),
                     QFile::encodeName(at(QStringLiteral("Same.tessaly"))).constData()),
              0);
    // POSIX rename does nothing when both paths are links to one file, and removing the target
    // first or the source afterwards could cost the text. The text must be readable under the new
    // name.
    vault->renameNoteFile(QStringLiteral("Old"), QStringLiteral("Same"));
    EXPECT_EQ(readAll(at(QStringLiteral("Same.tessaly"))), QByteArray("old text"));
    // This takes away one name, and the text stays under Old, where the next rename starts. Had
    // the rename above dropped that name, New would not appear below.
    QFile::remove(at(QStringLiteral("Same.tessaly")));

    vault->renameNoteFile(QStringLiteral("Old"), QStringLiteral("New"));
    // The note file moves before its metadata. With Old.tessaly gone, metadata found under the new
    // name belongs to no other note and is replaced, unlike Other.json above.
    writeFile(at(QStringLiteral(".tessaly/meta/New.json")), "orphan");
    vault->renameMetaFile(QStringLiteral("Old"), QStringLiteral("New"));
    EXPECT_EQ(readAll(at(QStringLiteral("New.tessaly"))), QByteArray("old text"));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("Old.tessaly"))));
    // The pin shows that the file is the metadata of Old and not the orphan text.
    EXPECT_TRUE(NoteMeta::readFile(at(QStringLiteral(".tessaly/meta/New.json"))).isPinned);
    EXPECT_FALSE(QFile::exists(at(QStringLiteral(".tessaly/meta/Old.json"))));
}

TEST_F(VaultFixture, TrashRestoreAndDelete)
{
    const NoteMeta pinned{true, false, std::nullopt, QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC)};
    vault->writeNote(QStringLiteral("Plan"), QStringLiteral("v1"));
    // This first version goes to the trash without metadata, so the second one must bring its own
    // along.
    vault->moveToTrash(QStringLiteral("Plan"));
    vault->writeNote(QStringLiteral("Plan"), QStringLiteral("v2"));
    vault->writeMeta(QStringLiteral("Plan"), pinned);
    vault->moveToTrash(QStringLiteral("Plan")); // replaces the older trashed file
    EXPECT_EQ(readAll(at(QStringLiteral(".tessaly/trash/Plan.tessaly"))), QByteArray("v2"));
    EXPECT_TRUE(QFile::exists(at(QStringLiteral(".tessaly/trash/Plan.meta.json"))));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("Plan.tessaly"))));

    // A new note took the name meanwhile: the restore must not replace its file,
    // so the restored note comes back under a free title.
    vault->writeNote(QStringLiteral("Plan"), QStringLiteral("newer note"));
    EXPECT_THROW(vault->restoreFromTrash(QStringLiteral("Plan")), VaultError);
    EXPECT_EQ(readAll(at(QStringLiteral("Plan.tessaly"))), QByteArray("newer note"));
    // The refused restore must have left the trashed files in place, since this call takes them.
    // The second title names both the note file and its metadata.
    vault->restoreFromTrash(QStringLiteral("Plan"), QStringLiteral("Plan (2)"));
    EXPECT_EQ(readAll(at(QStringLiteral("Plan (2).tessaly"))), QByteArray("v2"));
    EXPECT_EQ(NoteMeta::readFile(at(QStringLiteral(".tessaly/meta/Plan (2).json"))), pinned);
    EXPECT_EQ(readAll(at(QStringLiteral("Plan.tessaly"))), QByteArray("newer note"));

    vault->moveToTrash(QStringLiteral("Plan (2)"));
    vault->deleteFromTrash(QStringLiteral("Plan (2)"));
    // The pinned note had two files in the trash, and deleting it must remove its metadata too.
    EXPECT_TRUE(QDir(at(QStringLiteral(".tessaly/trash"))).isEmpty());
    vault->deleteFromTrash(QStringLiteral("Plan (2)")); // nothing left: no error
    vault->moveToTrash(QStringLiteral("Nothing there"));
}

TEST_F(VaultFixture, ListingSkipsLinksFoldersHiddenAndOtherNames)
{
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret.txt"));
    writeFile(secret, "secret");
    writeFile(at(QStringLiteral("Note.tessaly")), "note");
    writeFile(at(QStringLiteral(".hidden.tessaly")), "hidden");
    // The ending is matched by letter case, so this file is not a note.
    writeFile(at(QStringLiteral("Upper.TESSALY")), "case");
    writeFile(at(QStringLiteral("plain.txt")), "other");
    // The listing covers the top folder and does not go down into subfolders.
    writeFile(at(QStringLiteral("media/inside.tessaly")), "sub");
    QDir().mkpath(at(QStringLiteral("Folder.tessaly")));
    ASSERT_TRUE(QFile::link(secret, at(QStringLiteral("Link.tessaly"))));
    ASSERT_TRUE(QFile::link(secret, at(QStringLiteral("Dangling.tessaly"))));
    QFile::remove(secret);
    writeFile(secret, "secret");

    const QList<VaultManager::NoteFile> files = vault->listNoteFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].title, QStringLiteral("Note"));
    EXPECT_EQ(files[0].path, at(QStringLiteral("Note.tessaly")));
    EXPECT_GT(files[0].modified, VaultFileSystem::distantPast);

    // Writing through the link would overwrite the file outside the vault.
    EXPECT_THROW(vault->writeNote(QStringLiteral("Link"), QStringLiteral("overwritten")), VaultError);
    EXPECT_EQ(readAll(secret), QByteArray("secret"));
    // Reading refuses the link too: the result is empty although the target has text.
    EXPECT_FALSE(VaultFileSystem::readRegularFile(at(QStringLiteral("Link.tessaly"))));
    EXPECT_THROW(vault->writeNote(QStringLiteral("Folder"), QStringLiteral("x")), VaultError);

    VaultManager gone(at(QStringLiteral("gone")), tracker);
    // A missing folder is an error and not an empty list, which would look like a vault without
    // notes.
    EXPECT_THROW(gone.listNoteFiles(), VaultError);
}

TEST_F(VaultFixture, FileThatIsNotUtf8IsNeverOverwritten)
{
    // The first text holds single bytes above 127 as Latin-1 writes them, the second ends after
    // two bytes of a three-byte character. Neither decodes as UTF-8, so replacing the file would
    // lose bytes the program could not show.
    for (const QByteArray &bytes : {QByteArray("caf\xe9 cr\xe8me\n"), QByteArray("cut off \xe2\x82")}) {
        writeFile(at(QStringLiteral("Menu.tessaly")), bytes);
        EXPECT_THROW(vault->writeNote(QStringLiteral("Menu"), QString()), VaultError);
        EXPECT_EQ(readAll(at(QStringLiteral("Menu.tessaly"))), bytes);
    }
    // A refused write leaves no record either, so the foreign bytes are not taken for the
    // program's own.
    EXPECT_FALSE(tracker->entry(at(QStringLiteral("Menu.tessaly"))));
}

TEST_F(VaultFixture, FilesRemovedWhileTheFolderIsListedDoNotFailTheListing)
{
    // A sync client removes files at any time; one that goes between the
    // folder read and the look at the file is just not listed.
    for (int i = 0; i < 50; ++i)
        writeFile(at(QStringLiteral("Kept %1.tessaly").arg(i)), "kept");
    std::atomic<bool> done = false;
    // The thread creates and removes one file at a time under 64 changing names, so the folder
    // keeps changing while it is read.
    std::thread churn([&] {
        const QByteArray base = QFile::encodeName(at(QStringLiteral("Churn ")));
        for (int round = 0; !done; ++round) {
            const QByteArray name = base + QByteArray::number(round % 64) + ".tessaly";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
            ::unlink(name.constData());
        }
    });
    qsizetype failures = 0;
    for (int i = 0; i < 3000; ++i) {
        try {
            const QList<VaultManager::NoteFile> files = vault->listNoteFiles();
            // At least 50, because a churned file may be caught while it exists. A check that ends
            // the test at once would leave the thread unjoined, and destroying it then ends the
            // whole process; the catch below prevents the same for an exception.
            EXPECT_GE(files.size(), 50);
        } catch (const VaultError &) {
            ++failures;
        }
    }
    // The flag has to be set before the join, as the thread loops until it sees it.
    done = true;
    churn.join();
    EXPECT_EQ(failures, 0);
}
