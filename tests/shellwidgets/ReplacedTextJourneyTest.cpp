// Journeys where a note's text is about to be replaced by another: at the
// next start after a kill, and by an append beside a file the program wrote
// before it kept any record. A text replaced leaves a trace (a trashed
// "TITLE (changed on disk)" note), and only a text that would otherwise be
// lost does.

#include "AssembledWindowTest.h"

#include "browser/NoteListViewModel.h"
#include "database/Connection.h"
#include "editor/widgets/EditorPaneView.h"
#include "export/AutomationService.h"
#include "export/TypeOptionsProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "TestFiles.h"

#include <functional>

using namespace tessaly;

namespace {

// Gives the file the modification time `date`.
void setFileDate(const QString &path, const QDateTime &date)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime)) << path.toStdString();
}

// What a kill leaves on the disk, taken now and put back once the window
// closed as it does (which writes what it holds): the database's file with
// its log, and note files with their dates.
class DiskAtKill {
public:
    DiskAtKill(AppDatabase &database, const QString &databasePath, const QStringList &noteFiles)
        : m_databasePath(databasePath)
    {
        // Inside an access, so that no write is half done.
        database.dbQueue().read([&](Connection &) {
            for (const QString &path : {databasePath, logPath()})
                m_files.append({path, test::readAll(path), {}});
        });
        for (const QString &path : noteFiles)
            m_files.append({path, test::readAll(path), QFileInfo(path).lastModified()});
    }

    void putBack() const
    {
        QFile::remove(m_databasePath + QStringLiteral("-shm"));
        for (const File &file : m_files) {
            QFile::remove(file.path);
            if (file.bytes == QByteArrayLiteral("<missing>"))
                continue;
            test::writeFile(file.path, file.bytes);
            if (file.modified.isValid())
                setFileDate(file.path, file.modified);
        }
    }

private:
    struct File {
        QString path;
        QByteArray bytes;
        QDateTime modified;
    };
    QString logPath() const { return m_databasePath + QStringLiteral("-wal"); }

    QString m_databasePath;
    QList<File> m_files;
};

class ReplacedTextJourneyTest : public test::AssembledWindowTest {
protected:
    QString databasePath() const { return dir.filePath(QStringLiteral("db.sqlite")); }
    std::optional<Note> copyKeptOf(const QString &title)
    {
        return database->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
    }
    bool isBannerUp()
    {
        auto *pane = window->findChild<EditorPaneView *>();
        return pane && pane->isBannerShown();
    }
    // Types "+ mine" into the note shown, `id`, and waits until its row and
    // its file hold it; then another program replaces the file with
    // "+ theirs\n" and the banner asks. The note's file.
    QString typeALineAndRaiseTheBanner(qint64 id)
    {
        const QString file = noteFile(database->fetchNote(id)->title);
        clickIntoEditor();
        typeText(QStringLiteral("+ mine"));
        EXPECT_TRUE(waitForStored(id, QStringLiteral("+ mine")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == QByteArrayLiteral("+ mine"); }, 10000));
        test::writeFile(file, "+ theirs\n");
        EXPECT_TRUE(QTest::qWaitFor([&] { return isBannerUp(); }, 10000));
        return file;
    }
    // A kill: the disk as it is now, with `file`, is what the next start
    // finds; `beforeStart` runs on it first.
    void killAndStart(const QString &file, const std::function<void()> &beforeStart = {})
    {
        const DiskAtKill killed(*database, databasePath(), {file});
        quit();
        killed.putBack();
        if (beforeStart)
            beforeStart();
        start();
    }
};

// Type and store a line, which reaches the file; another program replaces
// the file and the banner asks; a line typed under it is stored, never
// written; the other program's file is dated past that store by more than
// the start's margin. Then a kill, and a new start over the same folders:
// the note takes the newer file, and the typed lines it held are kept in the
// trash.
TEST_F(ReplacedTextJourneyTest, LinesTypedUnderTheBannerSurviveAKillAndTheNewerFileAtTheNextStart)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    const QString title = database->fetchNote(id)->title;
    const QString file = typeALineAndRaiseTheBanner(id);
    ASSERT_FALSE(HasFailure());
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Return);
    typeText(QStringLiteral("+ typed under the banner"));
    const QString typed = QStringLiteral("+ mine\n+ typed under the banner");
    ASSERT_TRUE(waitForStored(id, typed));
    setFileDate(file, database->fetchNote(id)->updatedAt.addSecs(3));

    killAndStart(file);

    const std::optional<Note> kept = copyKeptOf(title);
    ASSERT_TRUE(kept) << "the typed lines are lost";
    EXPECT_EQ(kept->rawText, typed);
    EXPECT_TRUE(kept->deletedAt);
    EXPECT_EQ(database->fetchNote(id)->rawText, QStringLiteral("+ theirs\n"));
    EXPECT_EQ(editorModel().noteId(), id);
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ theirs\n"));
    EXPECT_EQ(test::readAll(file), QByteArrayLiteral("+ theirs\n"));
}

// Type and store a line, which reaches the file, so that the ledger knows
// the file held it; another program replaces the file and the banner asks;
// nothing answers it before a kill. The start takes the newer file, and the
// line the banner was asking about is kept in the trash all the same.
TEST_F(ReplacedTextJourneyTest, ALineWrittenToTheFileSurvivesAKillUnderTheBannerAndTheNewerFileAtTheNextStart)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    const QString title = database->fetchNote(id)->title;
    const QString file = typeALineAndRaiseTheBanner(id);
    ASSERT_FALSE(HasFailure());
    setFileDate(file, database->fetchNote(id)->updatedAt.addSecs(3));

    killAndStart(file);

    const std::optional<Note> kept = copyKeptOf(title);
    ASSERT_TRUE(kept) << "the line the banner asked about is lost";
    EXPECT_EQ(kept->rawText, QStringLiteral("+ mine"));
    EXPECT_TRUE(kept->deletedAt);
    EXPECT_EQ(database->fetchNote(id)->rawText, QStringLiteral("+ theirs\n"));
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ theirs\n"));
    EXPECT_EQ(test::readAll(file), QByteArrayLiteral("+ theirs\n"));
}

// A banner answered, by Reload or Dismiss, asks nothing of a later start:
// after a kill, another program's newer file replaces the answered text as
// any change of a file the program wrote does, without a copy of it.
TEST_F(ReplacedTextJourneyTest, ABannerAnsweredBeforeAKillKeepsNoCopyAtTheNextStart)
{
    struct Answer {
        const char *name;
        std::function<void(EditorViewModel &)> answer;
        const char *answered; // the note's text and file after the answer
    };
    const QList<Answer> answers = {
        {"Reload", [](EditorViewModel &model) { model.reloadFromVault(); }, "+ theirs\n"},
        {"Dismiss", [](EditorViewModel &model) { model.dismissExternalChange(); }, "+ mine"},
    };
    for (const Answer &answer : answers) {
        SCOPED_TRACE(answer.name);
        ASSERT_TRUE(controller().noteList().createNote(QString::fromUtf8(answer.name)));
        const qint64 id = *controller().noteList().selectedNoteId();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editorModel().noteId() == id; }, 10000));
        const QString file = typeALineAndRaiseTheBanner(id);
        ASSERT_FALSE(HasFailure());

        answer.answer(editorModel());
        const QString answered = QString::fromUtf8(answer.answered);
        ASSERT_TRUE(waitForStored(id, answered));
        ASSERT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == answered.toUtf8(); }, 10000));
        ASSERT_FALSE(isBannerUp());

        killAndStart(file, [&] {
            test::writeFile(file, "+ later, outside\n");
            setFileDate(file, QDateTime::currentDateTimeUtc().addSecs(60));
        });

        EXPECT_EQ(database->fetchNote(id)->rawText, QStringLiteral("+ later, outside\n"));
        for (const Note &trashed : database->fetchTrashedNotes())
            EXPECT_NE(trashed.rawText, answered) << "a copy of the answered text: " << trashed.title.toStdString();
    }
}

// Notes open nowhere whose files hold exactly their stored texts, written
// before any record of the program's writes (by an older version): an
// append by each road stores and writes the note, and keeps no copy of the
// text the note held anyway.
TEST_F(ReplacedTextJourneyTest, AnAppendBesideAFileHoldingTheStoredTextKeepsNoCopy)
{
    struct Road {
        const char *title;
        const char *markup;
        std::function<void(const Note &note, const QString &markup)> append;
    };
    const QList<Road> roads = {
        {"Captured", "+ captured",
         [&](const Note &note, const QString &markup) {
             capture->setTargetNoteId(*note.id);
             ASSERT_TRUE(capture->capture(markup));
         }},
        {"Linked", "+ linked",
         [&](const Note &note, const QString &markup) {
             urlActions.handleURL(QStringLiteral("tessaly://add-text?title=%1&text=%2")
                                      .arg(QString::fromLatin1(QUrl::toPercentEncoding(note.title)),
                                           QString::fromLatin1(QUrl::toPercentEncoding(markup))));
         }},
        {"By the bus", "+ from the bus",
         [&](const Note &note, const QString &markup) {
             AutomationService bus(*database, urlActions, [] { return TypeOptionsProvider::Choices(); });
             std::optional<AutomationService::Reply> reply;
             bus.call(QStringLiteral("AddTextToNote"), {note.uuid, markup, QString()},
                      [&](const AutomationService::Reply &r) { reply = r; });
             ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
             EXPECT_FALSE(reply->isError()) << reply->errorMessage.toStdString();
         }},
    };
    const QString stored = QStringLiteral("+ stored");
    QList<Note> notes;
    for (const Road &road : roads) {
        Note note(QString::fromUtf8(road.title), database->clock());
        note.rawText = stored;
        database->saveNote(note);
        notes.append(note);
    }
    // The window shows another note, newer than these.
    Note shown(QStringLiteral("Shown"), database->clock());
    database->saveNote(shown);
    quit();
    for (const Note &note : notes) {
        const QString file = noteFile(note.title);
        test::writeFile(file, stored.toUtf8());
        // Dated as the row, so that the start finds the file in step.
        setFileDate(file, note.updatedAt);
    }
    // The shown note's file too: without it the start would take the note
    // for one another program deleted and the window would move on, maybe
    // to a note an append is about to reach.
    test::writeFile(noteFile(shown.title), QByteArray());
    setFileDate(noteFile(shown.title), shown.updatedAt);
    start();
    ASSERT_EQ(editorModel().noteId(), shown.id);

    for (const Road &road : roads) {
        SCOPED_TRACE(road.title);
        const Note note = *database->fetchNoteByTitle(QString::fromUtf8(road.title));
        road.append(note, QString::fromUtf8(road.markup));
        const QString appended = stored + QLatin1Char('\n') + QString::fromUtf8(road.markup);
        EXPECT_TRUE(waitForStored(*note.id, appended));
        EXPECT_EQ(test::readAll(noteFile(note.title)), appended.toUtf8());
        EXPECT_FALSE(copyKeptOf(note.title)) << "a copy of the text the note held anyway";
    }
}

} // namespace
