// Every way a text comes into a note from outside holds it to the one text
// limit: a text just over it, by lines, by bytes, by one line's bytes or
// by the marks on a letter, is refused with the limit's message and changes nothing; a text
// at the limit is taken.

#include "export/AutomationService.h"
#include "export/ExportService.h"
#include "export/URLActionHandler.h"

#include "TessalyCore/MarkdownToTessaly.h"
#include "capture/QuickCaptureService.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include "LogCapture.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

// A window with no note open. The entries that add text name their note by id or uuid, or go to
// the capture's target, so none can pass by landing in a current note.
class LimitedWindow : public URLActionDelegate {
public:
    std::optional<qint64> currentNoteId() const override { return std::nullopt; }
    void exportCurrentNote(const std::optional<QString> &) override {}
    QString renderedMarkdown() const override { return {}; }
    QString renderedHTML() const override { return {}; }
};

// The note that adding entries add to holds one line.
const QString targetText = QStringLiteral("a\n");

// One temporary folder with a vault, a database and the ways in, built anew for each test. Members
// are made in the order declared and destroyed in reverse: the folder comes first because the
// settings and the database take their paths from it, and the service comes after the database and
// the handler it is given.
class TextLimitEntriesTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The folder is made before the manager is pointed at it. The handler and the database's
        // keeper then share that one manager, so what they do shows up in the same vault listing.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("vault"))));
        vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>());
        vault->ensureDirectories();
        handler.setAppDatabase(&db);
        handler.setVaultManager(vault);
        handler.setDelegate(&window);
        VaultKeeper::of(db)->setVault(vault);
        Note note(QStringLiteral("Target"));
        note.rawText = targetText;
        db.saveNote(note);
        // Copied after saving, when the note has the id that the tests dereference.
        target = note;
        // A capture call carries only the text, so its note has to be set beforehand.
        capture.setTargetNoteId(target.id);
    }

    // Writes the text as UTF-8 below the temporary folder and returns the full path. A name
    // starting with "vault/" puts the file inside the vault.
    QString file(const QString &name, const QString &text)
    {
        const QString path = dir.filePath(name);
        test::writeFile(path, text.toUtf8());
        return path;
    }
    // Turns the service's callback into a return value. An answer given during the call skips the
    // loop; a later one is waited for by running the event loop, which sleeps between events. The
    // callback writes to a local variable, so this must not return before the answer has come; a
    // call that is never answered hangs the test.
    AutomationService::Reply call(const QString &method, const QStringList &arguments)
    {
        std::optional<AutomationService::Reply> reply;
        service.call(method, arguments, [&](const AutomationService::Reply &r) { reply = r; });
        while (!reply)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *reply;
    }
    // Line feeds, ampersands and letters beyond ASCII have to be percent-encoded, or the text
    // would break up the query it is put into.
    static QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
    // The last line logged, or none.
    static std::optional<QString> lastLine(const LogCapture &log)
    {
        return log.lines().isEmpty() ? std::nullopt : std::optional<QString>(log.lines().last());
    }
    // Trashed notes count too, so a refused text that left its note in the trash would still be
    // noticed.
    qsizetype noteCount() { return db.fetchAllNotes().size() + db.fetchTrashedNotes().size(); }
    QStringList vaultFiles()
    {
        QStringList names;
        for (const auto &entry : VaultFileSystem::listNoteFiles(vault->vaultPath()))
            names << entry.path;
        return names;
    }

    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    std::shared_ptr<VaultManager> vault;
    QuickCaptureService capture{settings, &db};
    LimitedWindow window;
    URLActionHandler handler;
    // The type choices are loaded from the settings whenever the service asks for them, not once
    // when it is built.
    AutomationService service{db, handler, [this] {
                                  return TypeOptionsProvider::Choices::load(settings, ItemType::advancedTypes());
                              }};
    Note target;
};

// One way in: whether it adds to the target note (else it makes a note),
// and how it brings the text, answering what it said when it refused it
// (none when it took it). `message` is what a refusal says, from the limit's
// reason and the file's path.
struct Entry {
    const char *name;
    bool adds;
    std::function<std::optional<QString>(TextLimitEntriesTest &, const QString &text, QString *path)> bring;
    std::function<QString(const QString &reason, const QString &path)> message;
};

// For the ways in that bring no file: the path is ignored and the refusal is the limit's own
// message.
QString textMessage(const QString &reason, const QString &) { return TextLimit::message(reason); }

// Each way in meets the same five texts, four refused and one taken. The entries share one
// database and one target note, so a case has to leave the target as it found it for the next
// entry's sizes to be right.
TEST_F(TextLimitEntriesTest, EachEntryRefusesATextOverTheLimitAndTakesOneAtIt)
{
    const std::vector<Entry> entries = {
        {"opened file", false,
         [](TextLimitEntriesTest &t, const QString &text, QString *path) -> std::optional<QString> {
             *path = t.file(QStringLiteral("Opened.txt"), text);
             // Opening a file answers only yes or no, so the reason is read from the log. The
             // capture has to exist before the call to see its line.
             LogCapture log(log::urlAction());
             if (t.handler.openFile(QUrl::fromLocalFile(*path), t.db))
                 return std::nullopt;
             // A refusal that logs nothing must not come back as none, which means the text was
             // taken; this placeholder makes the comparison fail visibly instead.
             return lastLine(log).value_or(QStringLiteral("<nothing logged>"));
         },
         [](const QString &reason, const QString &path) {
             return QStringLiteral("File open failed: %1: %2").arg(path, reason);
         }},
        {"vault file opened", false,
         [](TextLimitEntriesTest &t, const QString &text, QString *path) -> std::optional<QString> {
             *path = t.file(QStringLiteral("vault/Dropped in.tessaly"), text);
             LogCapture log(log::urlAction());
             const bool opened = t.handler.openFile(QUrl::fromLocalFile(*path), t.db);
             // The test itself put this file in the vault after the listing was taken, so it goes
             // again whatever the outcome. What differs afterwards is then the handler's doing.
             QFile::remove(*path);
             if (opened)
                 return std::nullopt;
             return lastLine(log).value_or(QStringLiteral("<nothing logged>"));
         },
         [](const QString &reason, const QString &path) {
             return QStringLiteral("File open failed: %1: %2").arg(path, reason);
         }},
        {"imported file", false,
         [](TextLimitEntriesTest &t, const QString &text, QString *path) -> std::optional<QString> {
             *path = t.file(QStringLiteral("Imported.txt"), text);
             LogCapture log(log::importService());
             if (ExportService::importNote(*path, t.db))
                 return std::nullopt;
             return lastLine(log).value_or(QStringLiteral("<nothing logged>"));
         },
         [](const QString &reason, const QString &path) {
             // The import log words its sentence differently from the open log, which is why each
             // entry carries its own message function.
             return QStringLiteral("Import failed: %1 is %2").arg(path, reason);
         }},
        {"URL create", false,
         [](TextLimitEntriesTest &t, const QString &text, QString *) {
             // The URL's error is already optional, none meaning taken, so it is returned as it
             // is.
             return t.handler.handleURL(QStringLiteral("tessaly://x-callback-url/create?title=Made&text=") + encoded(text))
                 .error;
         },
         textMessage},
        {"URL add-text", true,
         [](TextLimitEntriesTest &t, const QString &text, QString *) {
             return t.handler
                 .handleURL(QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=append&text=")
                                .arg(*t.target.id)
                            + encoded(text))
                 .error;
         },
         textMessage},
        {"URL add-text prepended", true,
         [](TextLimitEntriesTest &t, const QString &text, QString *) {
             // Prepending joins with a line feed of its own: one line less.
             return t.handler
                 .handleURL(QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=prepend&text=")
                                .arg(*t.target.id)
                            + encoded(text.chopped(1)))
                 .error;
         },
         textMessage},
        {"bus CreateNote", false,
         [](TextLimitEntriesTest &t, const QString &text, QString *) -> std::optional<QString> {
             // The bus reports the reason in its reply. The error name is checked here as well,
             // because the loop below compares only the message.
             const AutomationService::Reply reply = t.call(QStringLiteral("CreateNote"), {"Made", text, ""});
             if (!reply.isError())
                 return std::nullopt;
             EXPECT_EQ(reply.errorName, AutomationService::invalidArgsError);
             return reply.errorMessage;
         },
         textMessage},
        {"bus AddTextToNote", true,
         [](TextLimitEntriesTest &t, const QString &text, QString *) -> std::optional<QString> {
             // Names the note by its uuid, where the URL entries use its id.
             const AutomationService::Reply reply = t.call(QStringLiteral("AddTextToNote"), {t.target.uuid, text, ""});
             if (!reply.isError())
                 return std::nullopt;
             EXPECT_EQ(reply.errorName, AutomationService::invalidArgsError);
             return reply.errorMessage;
         },
         textMessage},
        {"capture", true,
         [](TextLimitEntriesTest &t, const QString &text, QString *) -> std::optional<QString> {
             LogCapture log(log::quickCaptureService());
             if (t.capture.capture(text))
                 return std::nullopt;
             return lastLine(log).value_or(QStringLiteral("<nothing logged>"));
         },
         [](const QString &reason, const QString &) { return QStringLiteral("Capture refused: Text ") + reason; }},
    };

    // Texts sized so that the note they make, or the target note with them
    // added, is just over or exactly at the limit.
    const auto lines = [](qint64 count) { return QString(QLatin1Char('\n')).repeated(count); };
    // Builds a text of exactly the given number of bytes. All of it is ASCII, so characters and
    // UTF-8 bytes agree: 4,194,305 gives 4,194 full lines and a last one of 305 letters without a
    // line feed.
    const auto bytes = [](qint64 count) {
        // Lines of 1,000 bytes: far from the line limit.
        const QString line = QString(999, QLatin1Char('x')) + QLatin1Char('\n');
        return line.repeated(count / line.size()) + QString(count % line.size(), QLatin1Char('y'));
    };
    // The reasons are spelled out rather than taken from the limit, so a change to a limit or to
    // its wording has to be made here too.
    const QString lineReason = QStringLiteral("longer than 100,000 lines");
    const QString byteReason = QStringLiteral("larger than 4 MiB");
    const QString marksReason = QStringLiteral("stacked with more than 30 combining marks on one letter");
    const QString lineLengthReason = QStringLiteral("larger than 1 MiB on one line");
    // One line a byte over the line limit, of its own: added to a note, it
    // joins no line there.
    const QString overLong = QString(TextLimit::maximumLineBytes + 1, QLatin1Char('x')) + QLatin1Char('\n');
    // One letter with a mark more than the limit, on a line of its own.
    const QString overMarked = QLatin1Char('e') + QString(TextLimit::maximumMarks + 1, QChar(0x0301)) + QLatin1Char('\n');
    // Checks the sample texts against the limit alone first. If these fail, the test stops before
    // blaming the ways in.
    ASSERT_EQ(TextLimit::refusal(lines(TextLimit::maximumLines + 1)), lineReason);
    ASSERT_EQ(TextLimit::refusal(bytes(TextLimit::maximumBytes + 1)), byteReason);

    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        // What the target already holds is taken off the text's size: one line and two bytes for
        // the adding entries, nothing for those that make a note. With a limit of 100,000 lines,
        // an added text of 99,999 reaches it and one of 100,000 is over.
        const qint64 heldLines = entry.adds ? TextLimit::lineCount(targetText) : 0;
        const qint64 heldBytes = entry.adds ? targetText.size() : 0;
        struct Case {
            const char *name;
            QString text;
            std::optional<QString> reason;
        };
        // The text that is taken comes last, as it is the one that changes the target or leaves a
        // new note behind.
        const Case cases[] = {
            {"a line over", lines(TextLimit::maximumLines - heldLines + 1), lineReason},
            {"a byte over", bytes(TextLimit::maximumBytes - heldBytes + 1), byteReason},
            {"a mark over on one letter", overMarked, marksReason},
            {"one line a byte over", overLong, lineLengthReason},
            {"at the line limit", lines(TextLimit::maximumLines - heldLines), std::nullopt},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Counted again for each case, because the notes made by earlier accepted texts stay
            // in the database.
            const qsizetype notesBefore = noteCount();
            const QStringList filesBefore = vaultFiles();
            QString path;
            const std::optional<QString> refusal = entry.bring(*this, c.text, &path);
            if (c.reason) {
                // The path is filled in while the text is brought, so the expected message can be
                // built only now.
                EXPECT_EQ(refusal, entry.message(*c.reason, path));
                EXPECT_EQ(noteCount(), notesBefore);
                // The target is compared for the entries that make notes as well: their refusals
                // must not touch it either.
                EXPECT_EQ(db.fetchNote(*target.id)->rawText, targetText);
                EXPECT_EQ(vaultFiles(), filesBefore);
            } else {
                EXPECT_EQ(refusal, std::nullopt);
                if (entry.adds) {
                    // The stored note is measured, not the text sent, which shows that joining
                    // added no line beyond the limit.
                    EXPECT_EQ(TextLimit::lineCount(db.fetchNote(*target.id)->rawText), TextLimit::maximumLines);
                    // Back to one line, or the next adding entry would start with a full note and
                    // have its accepted text refused.
                    db.changeNote(*target.id, [](Note &note) { note.rawText = targetText; });
                } else {
                    EXPECT_EQ(noteCount(), notesBefore + 1);
                }
            }
        }
    }
}

// A note kept from before the mark and line limits, with a longer line and
// more marks on a letter than it may carry, still takes text added to it
// from outside: the text alone is held to those limits, and the note with it
// to the size's.
TEST_F(TextLimitEntriesTest, ANoteOverTheMarkAndLineLimitsFromBeforeStillTakesAddedText)
{
    // The first line is 10 bytes over the line limit, the second one letter with 10 marks too
    // many. The text ends in a line feed, so an appended text starts its own line without another
    // one being put in.
    const QString kept = QString(TextLimit::maximumLineBytes + 10, QLatin1Char('x')) + QLatin1Char('\n') + QLatin1Char('e')
        + QString(TextLimit::maximumMarks + 10, QChar(0x0301)) + QLatin1Char('\n');
    const struct {
        const char *name;
        // Answers none when the text was taken, else what was said.
        std::function<std::optional<QString>()> add;
        QString expected;
    } ways[] = {
        {"URL add-text",
         [this] {
             return handler.handleURL(QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=append&text=added")
                                          .arg(*target.id))
                 .error;
         },
         kept + QStringLiteral("added")},
        {"URL add-text prepended",
         [this] {
             // Prepending puts a line feed after the added text, so the long first line of the
             // note is not joined to it.
             return handler.handleURL(QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=prepend&text=added")
                                          .arg(*target.id))
                 .error;
         },
         QStringLiteral("added\n") + kept},
        {"bus AddTextToNote",
         [this]() -> std::optional<QString> {
             const AutomationService::Reply reply = call(QStringLiteral("AddTextToNote"), {target.uuid, "added", ""});
             return reply.isError() ? std::optional<QString>(reply.errorMessage) : std::nullopt;
         },
         kept + QStringLiteral("added")},
        {"capture",
         [this]() -> std::optional<QString> {
             if (capture.capture(QStringLiteral("added")))
                 return std::nullopt;
             // Capturing answers only yes or no, so a fixed text stands for the refusal.
             return QStringLiteral("capture refused");
         },
         kept + QStringLiteral("added")},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // The text over the limits is written through the database, not through a way in, which
        // would refuse it. Doing so for each way also removes what the one before it added.
        db.changeNote(*target.id, [&kept](Note &note) { note.rawText = kept; });
        EXPECT_EQ(way.add(), std::nullopt);
        EXPECT_EQ(db.fetchNote(*target.id)->rawText, way.expected);
    }
}

// Converting Markdown can make one line three (a one-line table, an
// indented block): a file within the limit whose note would be over it is
// refused, opened or imported, and leaves nothing behind.
TEST_F(TextLimitEntriesTest, MarkdownWhoseNoteWouldBeOverTheLimitIsRefused)
{
    // Each repeat is two lines, a table and a blank one: 49,999 repeats make 99,998 lines, just
    // inside the limit. At three lines for each table, the tables alone would come to 149,997.
    const QString markdown = QStringLiteral("| a |\n\n").repeated(TextLimit::maximumLines / 2 - 1);
    // Both sides are needed: the file passes by itself and its converted form does not, so the
    // refusals below can only come from measuring after conversion.
    ASSERT_EQ(TextLimit::refusal(markdown), std::nullopt);
    ASSERT_EQ(TextLimit::refusal(MarkdownToTessaly::convert(markdown, PrefixMapping::defaults())),
              QStringLiteral("longer than 100,000 lines"));
    const struct {
        const char *name;
        std::function<bool(const QString &path)> bring;
    } ways[] = {
        {"opened", [this](const QString &path) {
             LogCapture log(log::urlAction());
             const bool made = handler.openFile(QUrl::fromLocalFile(path), db);
             // The words "once converted" set this refusal apart from that of a file too long as
             // it stands.
             EXPECT_EQ(lastLine(log),
                       QStringLiteral("File open failed: %1: longer than 100,000 lines once converted").arg(path));
             return made;
         }},
        {"imported", [this](const QString &path) {
             LogCapture log(log::importService());
             const bool made = ExportService::importNote(path, db).has_value();
             EXPECT_EQ(lastLine(log),
                       QStringLiteral("Import failed: %1 is longer than 100,000 lines once converted").arg(path));
             return made;
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const qsizetype notesBefore = noteCount();
        const QStringList filesBefore = vaultFiles();
        // The file is written outside the vault folder, so it does not show up in the listing
        // compared below.
        EXPECT_FALSE(way.bring(file(QStringLiteral("Tables.md"), markdown)));
        EXPECT_EQ(noteCount(), notesBefore);
        EXPECT_EQ(vaultFiles(), filesBefore);
    }
}

// A title from outside is cut to the title limit, where a character ends,
// and one already taken gets its number: whatever its length, it is
// answered with the bounded title.
TEST_F(TextLimitEntriesTest, TitlesFromOutsideAreCutToTheTitleLimit)
{
    // The longest title that is kept whole.
    const QString kept(TextLimit::maximumTitleLength, QLatin1Char('T'));
    const struct {
        const char *name;
        // Makes a note with the title and returns the title the answer names, which may differ
        // from the one given.
        std::function<QString(const QString &title)> create;
    } ways[] = {
        {"link", [this](const QString &title) {
             const URLActionHandler::Outcome outcome =
                 handler.handleURL(QStringLiteral("tessaly://x-callback-url/create?title=") + encoded(title));
             EXPECT_TRUE(outcome.result);
             for (const auto &[name, value] : outcome.result.value_or(URLSchemeRouter::Result()))
                 if (name == QLatin1String("title"))
                     return value;
             // An answer without a title gives an empty one, which fails the comparison in the
             // loop.
             return QString();
         }},
        {"bus", [this](const QString &title) {
             const AutomationService::Reply reply = call(QStringLiteral("CreateNote"), {title, "", ""});
             EXPECT_FALSE(reply.isError()) << reply.errorMessage.toStdString();
             // The reply is a JSON object in text form; a missing text or title ends up as an
             // empty string here too.
             return QJsonDocument::fromJson(reply.text.value_or(QString()).toUtf8()).object()[u"title"].toString();
         }},
    };
    // Counts the notes made under the same cut title, across both ways and both lengths: the first
    // gets it bare, the next three get (2), (3) and (4).
    int made = 1;
    for (const qsizetype length : {qsizetype(30'000), qsizetype(30'000'000)}) {
        const QString title(length, QLatin1Char('T'));
        for (const auto &way : ways) {
            SCOPED_TRACE(QStringLiteral("%1, %2 characters").arg(QLatin1String(way.name)).arg(length).toStdString());
            // A new capture for each note, so the last line is about this title. The bus logs the
            // cut in the same category as the link.
            LogCapture log(log::urlAction());
            const QString given = way.create(title);
            // The number is added after the cut and is not counted in the limit: with 200
            // characters kept, " (2)" makes a title of 204.
            EXPECT_EQ(given, made == 1 ? kept : kept + QStringLiteral(" (%1)").arg(made));
            // The answered title has to find a note, so a caller can use it to name the note
            // again.
            EXPECT_TRUE(db.fetchNoteByTitle(given));
            EXPECT_EQ(lastLine(log), QStringLiteral("Title longer than 200 characters cut to its first 200"));
            ++made;
        }
    }

    // A letter with more marks than the limit holds is cut between code
    // points; a letter outside the first plane is never split.
    const struct {
        // Lengths are in UTF-16 units. The emoji takes two: after 199 letters it would end at 201,
        // and a cut at 200 would leave half of it, so it goes whole. The accented e is likewise
        // dropped with its mark, not left bare. Only a single letter longer than the whole limit
        // is cut inside, keeping its first 199 marks.
        QString title;
        QString bounded;
    } cuts[] = {
        {QStringLiteral("a") + QString(40'000, QChar(0x0301)),
         QStringLiteral("a") + QString(TextLimit::maximumTitleLength - 1, QChar(0x0301))},
        {QString(TextLimit::maximumTitleLength - 1, QLatin1Char('x')) + QStringLiteral("\U0001F600"),
         QString(TextLimit::maximumTitleLength - 1, QLatin1Char('x'))},
        {QString(TextLimit::maximumTitleLength - 1, QLatin1Char('x')) + QStringLiteral("e\u0301"),
         QString(TextLimit::maximumTitleLength - 1, QLatin1Char('x'))},
        {kept, kept},
    };
    for (const auto &cut : cuts)
        EXPECT_EQ(TextLimit::boundedTitle(cut.title), cut.bounded) << cut.title.size();
}

} // namespace
