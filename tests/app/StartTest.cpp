// What a user sees when the program starts: its window with a note, its
// files in place, the chosen vault read (or, when it is gone, kept chosen).

#include "ProgramTest.h"

#include "browser/DefaultNoteTitle.h"
#include "platform/FolderBookmark.h"
#include "platform/Logging.h"
#include "platform/NextStartNotice.h"
#include "platform/VaultConfiguration.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

using namespace tessaly;
using namespace tessaly::test;

namespace {

TEST_F(ProgramTest, AnEmptyProfileStartsWithANewDatedNoteAndEndsOnSigterm)
{
    const QString titleBefore = defaultNoteTitle();
    ProgramRun &program = launch();
    const std::optional<X11Window> window = waitForNoteWindow(program);
    ASSERT_TRUE(window) << program.logLines().join(QLatin1Char('\n')).toStdString();
    const QString titleAfter = defaultNoteTitle();
    EXPECT_TRUE(window->title == titleBefore || window->title == titleAfter) << window->title.toStdString();
    EXPECT_TRUE(QFileInfo(databasePath()).isFile());

    program.signal(SIGTERM);
    ASSERT_TRUE(program.finishesCleanly(quitPatience)) << program.process().exitCode();

    // The window showed the note it made, and that is the only one.
    const QList<Note> notes = storedNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().title, window->title);
}

TEST_F(ProgramTest, ANoteFileInTheChosenVaultIsTheNoteShown)
{
    const QString vault = dir.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vault));
    {
        QFile note(vault + QStringLiteral("/Groceries.tessaly"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("+ milk\n+ bread\n");
    }
    settings()->setData(VaultConfiguration::settingsKey, FolderBookmark::bookmarkData(vault));

    ProgramRun &program = launch();
    const std::optional<X11Window> window = waitForNoteWindow(program);
    ASSERT_TRUE(window) << program.logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->title, QStringLiteral("Groceries"));
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finishesCleanly(quitPatience));

    const QList<Note> notes = storedNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().rawText, QStringLiteral("+ milk\n+ bread\n"));
    EXPECT_TRUE(program.messages(log::contentView()).filter(QStringLiteral("Failed")).isEmpty());
}

TEST_F(ProgramTest, AMissingVaultIsLoggedAndStaysChosen)
{
    const QByteArray gone = QFile::encodeName(dir.filePath(QStringLiteral("Unplugged drive/Vault")));
    settings()->setData(VaultConfiguration::settingsKey, gone);

    ProgramRun &program = launch();
    const std::optional<X11Window> window = waitForNoteWindow(program);
    ASSERT_TRUE(window) << program.logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(program.waitForMessage(log::contentView(), QStringLiteral("Failed to access vault bookmark")));
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finishesCleanly(quitPatience));

    // Without its vault the window still works, on a note of its own.
    EXPECT_EQ(window->title, storedNotes().value(0).title);
    EXPECT_EQ(settings()->dataValue(VaultConfiguration::settingsKey), gone);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(gone)));
}

// What the last run kept to tell while it quit (a link's text it had to
// drop) shows over the window at this start, without holding it up, and
// is not told again.
TEST_F(ProgramTest, TheNoticeTheLastRunKeptShowsOnceAtTheStart)
{
    const QString message = QStringLiteral("When Tessaly last quit: the text was dropped.");
    NextStartNotice(*settings()).keep({QStringLiteral("Text Not Added"), message, QString()});
    const auto notices = [] {
        QList<X11Window> found;
        for (const X11Window &window : mainWindows()) {
            if (window.title == QLatin1String("Text Not Added"))
                found << window;
        }
        return found;
    };

    ProgramRun &program = launch();
    ASSERT_TRUE(program.waitForMessage(log::startup(), QStringLiteral("First paint")))
        << program.logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices().size() == 1; }, patience));
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finishesCleanly(quitPatience));
    EXPECT_FALSE(settings()->contains(QStringLiteral("noticeAtNextStart")));

    ProgramRun &again = launch();
    const std::optional<X11Window> window = waitForNoteWindow(again);
    ASSERT_TRUE(window) << again.logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices().isEmpty());
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finishesCleanly(quitPatience));
}

} // namespace
