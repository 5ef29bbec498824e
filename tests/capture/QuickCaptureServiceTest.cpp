/*
 * Exercises the quick capture service against a real SQLite database and settings file in a
 * temporary folder, reading results back from the rows, the vault file, the log and the service's
 * signals. A capture starts as text, gets its prefix, is joined to the target note and is then
 * counted. It goes to the editor of a window that shows the target, or else to the note's row and,
 * when the database's VaultKeeper has a vault, to a file. Tests that need a target set it before
 * capturing, and a refused capture must leave note, count and typed text alone.
 */
#include "capture/CapturedText.h"
#include "capture/QuickCaptureService.h"

#include "LogCapture.h"
#include "ShowingNoteView.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QFile>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// The order of the members matters: settings and db build their paths from dir, and db takes the
// address of settings. Destruction runs in reverse, so the database is gone before its folder is
// removed.
struct QuickCaptureServiceTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};

    // The id is read after saveNote, which fills it in on the note passed to it. Titles need not
    // be unique, so tests may store several notes under the same one.
    qint64 storedNote(const QString &title, const QString &text = {})
    {
        Note note(title);
        note.rawText = text;
        db.saveNote(note);
        return *note.id;
    }

    // Reads the row anew instead of asking the service, so it shows what was really stored. The
    // fetch is dereferenced unchecked: the id must belong to a stored note, though one in the
    // trash will do.
    QString storedText(qint64 id) { return db.fetchNote(id)->rawText; }

    // Gives each item as "type:content" in the order fetchItems returns them, so one list
    // comparison covers type, text and order.
    QStringList storedItemTexts(qint64 id)
    {
        QStringList texts;
        for (const NoteItem &item : db.fetchItems(id))
            texts.push_back(item.type.rawValue() + QLatin1Char(':') + item.content);
        return texts;
    }
};

// A file that can't be opened yields a marker instead of an empty string, so a failed comparison
// tells a missing file from an empty one.
QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// The note is trashed before the service is built, which shows that the title lookup at
// construction also finds trashed notes. Captures into such a note are refused, as a later test
// checks.
TEST_F(QuickCaptureServiceTest, StartsFromTheStoredTargetAndItsTitle)
{
    const qint64 id = storedNote(QStringLiteral("Inbox"));
    db.trashNote(id, 30);
    // Settings hold numbers as doubles, so the id is converted here; integers up to 2^53 survive
    // that exactly.
    settings.setNumber(QuickCaptureService::targetSettingsKey, double(id));

    const QuickCaptureService service(settings, &db);
    EXPECT_EQ(service.targetNoteId(), id);
    EXPECT_EQ(service.currentNoteTitle(), QStringLiteral("Inbox"));
    EXPECT_EQ(service.prefixMapping(), PrefixMapping::defaults());
}

// Zero and negative numbers are dropped as no target at all, while a positive id without a note,
// such as 99, is kept as the target and just has no title.
TEST_F(QuickCaptureServiceTest, AStoredIdThatIsNotPositiveOrHasNoNoteGivesNoTargetOrNoTitle)
{
    for (double stored : {0.0, -4.0}) {
        settings.setNumber(QuickCaptureService::targetSettingsKey, stored);
        const QuickCaptureService service(settings, &db);
        EXPECT_FALSE(service.targetNoteId()) << stored;
    }
    settings.setNumber(QuickCaptureService::targetSettingsKey, 99);
    const QuickCaptureService missing(settings, &db);
    EXPECT_EQ(missing.targetNoteId(), 99);
    EXPECT_TRUE(missing.currentNoteTitle().isEmpty());
}

TEST_F(QuickCaptureServiceTest, TheTargetIsStoredAndRemovedWithIt)
{
    // Built without a database: storing and removing the target must work through the settings
    // alone.
    QuickCaptureService service(settings);
    service.setTargetNoteId(7);
    EXPECT_EQ(settings.numberValue(QuickCaptureService::targetSettingsKey), 7.0);
    // Clearing has to remove the key itself. A leftover 0 would also read as no target, but
    // contains() would still find it.
    service.setTargetNoteId(std::nullopt);
    EXPECT_FALSE(settings.contains(QuickCaptureService::targetSettingsKey));
}

TEST_F(QuickCaptureServiceTest, EverySetterSignalsOnlyARealChange)
{
    QuickCaptureService service(settings);
    PrefixMapping other;
    // If the prefix were refused, other might still equal the default mapping, and the setter
    // below would rightly stay silent; the assert rules that out.
    ASSERT_TRUE(other.setPrefix(QStringLiteral("|"), ItemType::task));

    // Each row pairs a setter with a spy on its own signal. The spies are built in place in the
    // array and start listening before any setter has run.
    const struct {
        const char *name;
        std::function<void()> set;
        QSignalSpy spy;
    } fields[] = {
        {"currentNoteTitle", [&] { service.setCurrentNoteTitle(QStringLiteral("Plan")); },
         QSignalSpy(&service, &QuickCaptureService::currentNoteTitleChanged)},
        {"prefixMapping", [&] { service.setPrefixMapping(other); },
         QSignalSpy(&service, &QuickCaptureService::prefixMappingChanged)},
        {"targetNoteId", [&] { service.setTargetNoteId(3); },
         QSignalSpy(&service, &QuickCaptureService::targetNoteIdChanged)},
    };
    // The first call changes the value and signals, the second sets the same value and must not,
    // which leaves a count of exactly 1.
    for (const auto &field : fields) {
        field.set();
        field.set();
        EXPECT_EQ(field.spy.count(), 1) << field.name;
    }
    // An equal mapping built anew is the same mapping.
    service.setPrefixMapping(*PrefixMapping::fromRawValue(other.rawValue()));
    // Index 1 is the prefixMapping row, so this depends on the order of the array above. The count
    // stays at the 1 reached in the loop.
    EXPECT_EQ(fields[1].spy.count(), 1);
}

// A line feed anywhere in the text selects the block form, where the prefix stands alone on the
// first and last line. For "x\n" the text keeps its own line feed and another one precedes the
// closing prefix, hence the empty line.
TEST(WrapCapturedTextTest, OneLineTakesThePrefixAndABlockIsOpenedAndClosedByIt)
{
    const struct {
        const char *text;
        const char *prefix;
        const char *expected;
    } cases[] = {
        {"x", "+", "+ x"},
        {"x\ny", "+", "+\nx\ny\n+"},
        {"x\n", "+", "+\nx\n\n+"}, // a trailing line feed alone makes a block
        {"x", "", " x"},             // an empty prefix keeps the separator
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wrapCapturedText(QString::fromUtf8(c.text), QString::fromUtf8(c.prefix)), QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST_F(QuickCaptureServiceTest, AWindowShowingTheTargetTakesTheCaptureAsItsEditAndItCountsEvenBeforeItsStore)
{
    const qint64 id = storedNote(QStringLiteral("Inbox"), QStringLiteral("a"));
    const qint64 other = storedNote(QStringLiteral("Other"), QStringLiteral("o"));
    QuickCaptureService service(settings, &db);
    // The window's text is "a" although its note holds "o". Later it is switched to the target
    // without reloading, so its text and the target's row can be told apart.
    test::ShowingNoteView window(*VaultKeeper::of(db), other, QStringLiteral("a"));
    service.setTargetNoteId(id);
    QSignalSpy counted(&service, &QuickCaptureService::dropSuccessCountChanged);

    // A window on another note: the target's row takes it at once.
    EXPECT_TRUE(service.captureTyped(QStringLiteral("call Bo"), ItemType::task));
    EXPECT_EQ(storedText(id), QStringLiteral("a\n+ call Bo"));
    EXPECT_EQ(window.text, QStringLiteral("a"));

    // The window shows the target: its editor takes it, the row is its to
    // store; a store the database refused is retried there like typing.
    window.id = id;
    window.stores = false;
    // The row already holds "a\n+ call Bo" but the window still has "a". The result "a\n" plus the
    // media line proves that the capture was joined to the window's text, not to the row's.
    EXPECT_TRUE(service.captureMedia(QStringLiteral("media/a.png")));
    EXPECT_EQ(window.text, QStringLiteral("a\n") + ItemType(ItemType::media).prefix() + QStringLiteral(" media/a.png"));
    EXPECT_EQ(storedText(id), QStringLiteral("a\n+ call Bo"));
    // One capture went to the row and one to the window whose store is refused. Both count, since
    // taking the text is what makes a success.
    EXPECT_EQ(service.dropSuccessCount(), 2);
    EXPECT_EQ(counted.count(), 2);
}

TEST_F(QuickCaptureServiceTest, DirectCapturesJoinLinesDeriveItemsWithoutTheUsersSwitchesAndWriteTheFile)
{
    // The user's own switches must not reach this road.
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral(R"(["task"])"));
    settings.setBool(QStringLiteral("multiLineBlocksDisabled"), true);
    const auto vault = std::make_shared<VaultManager>(dir.path(), std::make_shared<WriteEchoTracker>());
    // The vault's folders must exist before the first capture, or the file write fails; another
    // test relies on that failure.
    vault->ensureDirectories();
    const qint64 id = storedNote(QStringLiteral("Inbox: today"), QStringLiteral("a"));
    QuickCaptureService service(settings, &db);
    // The vault is set after the service was built, and captures must still reach it through the
    // database's keeper.
    VaultKeeper::of(db)->setVault(vault);
    service.setTargetNoteId(id);

    EXPECT_TRUE(service.capture(QStringLiteral("b")));
    EXPECT_TRUE(service.captureTyped(QStringLiteral("call Bo"), ItemType::task));
    EXPECT_TRUE(service.captureWithPrefix(QStringLiteral("x\ny"), QStringLiteral("*")));
    // Each capture is joined by one line feed: "a", then "b", then "+ call Bo", then the "*" block
    // of four lines.
    const QString expected = QStringLiteral("a\nb\n+ call Bo\n*\nx\ny\n*");
    EXPECT_EQ(storedText(id), expected);
    // The block's delimiters produce no items; its two inner lines each become a bullet. The task
    // item appears although the settings list "task" among the disabled prefixes.
    EXPECT_EQ(storedItemTexts(id), (QStringList{"plainText:a", "plainText:b", "task:call Bo", "bullet:x", "bullet:y"}));
    // The file goes by the vault's file-name rule and counts as our own write.
    const QString path = vault->noteFilePath(QStringLiteral("Inbox: today"));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Inbox- today.tessaly"))) << qPrintable(path);
    EXPECT_EQ(fileText(path), expected);
    EXPECT_TRUE(vault->echoTracker()->isEcho(path, expected));
    EXPECT_EQ(service.dropSuccessCount(), 3);
}

// A line feed is added only where the text does not already end in one, and none is put in front
// of the first capture. So "a" and "a\n" both end up as "a\nb".
TEST_F(QuickCaptureServiceTest, EmptyNoteTakesTheMarkupAloneAndATrailingLineFeedIsNotDoubled)
{
    const struct {
        const char *before;
        const char *after;
    } cases[] = {{"", "b"}, {"a", "a\nb"}, {"a\n", "a\nb"}};
    QuickCaptureService service(settings, &db);
    for (const auto &c : cases) {
        // Each case gets a fresh note, so no text carries over from the case before.
        service.setTargetNoteId(storedNote(QStringLiteral("n"), QString::fromUtf8(c.before)));
        ASSERT_TRUE(service.capture(QStringLiteral("b")));
        EXPECT_EQ(storedText(*service.targetNoteId()), QString::fromUtf8(c.after)) << c.before;
    }
}

TEST_F(QuickCaptureServiceTest, ANoteInTheTrashTakesNoCaptureAndThePanelKeepsTheText)
{
    const auto vault = std::make_shared<VaultManager>(dir.path(), std::make_shared<WriteEchoTracker>());
    vault->ensureDirectories();
    const qint64 id = storedNote(QStringLiteral("Old"), QStringLiteral("a"));
    db.trashNote(id, 30);
    QuickCaptureService service(settings, &db);
    VaultKeeper::of(db)->setVault(vault);
    service.setTargetNoteId(id);
    service.setInputText(QStringLiteral("b"));

    // A refusal has to hold in four places: the return value, the typed text, the row and the
    // vault, where no file for the note may appear.
    EXPECT_FALSE(service.submitInput());
    EXPECT_EQ(service.inputText(), QStringLiteral("b"));
    EXPECT_EQ(storedText(id), QStringLiteral("a"));
    EXPECT_FALSE(QFile::exists(vault->noteFilePath(QStringLiteral("Old"))));
}

TEST_F(QuickCaptureServiceTest, FailedCapturesAreLoggedUncountedAndKeepTheTypedText)
{
    test::LogCapture log(log::quickCaptureService());
    QuickCaptureService service(settings, &db);
    service.setInputText(QStringLiteral("  keep me \n"));

    EXPECT_FALSE(service.submitInput());
    // First there is no target, now there is one whose note does not exist. The two failures give
    // different log lines, and both leave the input in place.
    service.setTargetNoteId(4242);
    EXPECT_FALSE(service.submitInputWithPrefix(QStringLiteral("+")));
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("captureDirectly: no targetNoteId set"),
                                       QStringLiteral("captureDirectly: note 4242 not found")}));
    // Submitting trims for the capture, but a failure must keep the text as typed, spaces and line
    // feed included.
    EXPECT_EQ(service.inputText(), QStringLiteral("  keep me \n"));
    EXPECT_EQ(service.dropSuccessCount(), 0);
}

TEST_F(QuickCaptureServiceTest, AFailedVaultWriteIsLoggedAndTheCaptureStands)
{
    test::LogCapture log(log::quickCaptureService());
    // A vault folder that is not there.
    const auto vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("gone")),
                                                      std::make_shared<WriteEchoTracker>());
    const qint64 id = storedNote(QStringLiteral("n"), QStringLiteral("a"));
    QuickCaptureService service(settings, &db);
    VaultKeeper::of(db)->setVault(vault);
    service.setTargetNoteId(id);

    // The row is what decides success. The file write fails, yet the call returns true and the
    // text stays stored.
    EXPECT_TRUE(service.capture(QStringLiteral("b")));
    EXPECT_EQ(storedText(id), QStringLiteral("a\nb"));
    const QStringList lines = log.take();
    // Asserted rather than expected, because the checks below index into the list. The write
    // failure is logged before the line that reports the append.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("captureDirectly: vault write failed: "))) << qPrintable(lines[0]);
    EXPECT_EQ(lines[1], QStringLiteral("captureDirectly: appended to note %1").arg(id));
}

TEST_F(QuickCaptureServiceTest, SubmittingTrimsCapturesAndClearsBlankInputDoesNothing)
{
    const qint64 id = storedNote(QStringLiteral("n"));
    QuickCaptureService service(settings, &db);
    service.setTargetNoteId(id);

    service.setInputText(QStringLiteral(" \n \t"));
    EXPECT_FALSE(service.submitInput());
    EXPECT_FALSE(service.submitInputWithPrefix(QStringLiteral("+")));
    // Blank input is turned away before anything is cleared, so even pure white space stays as
    // typed.
    EXPECT_EQ(service.inputText(), QStringLiteral(" \n \t"));

    service.setInputText(QStringLiteral("  word \n"));
    EXPECT_TRUE(service.submitInput(ItemType(ItemType::question)));
    EXPECT_EQ(service.inputText(), QString());
    service.setInputText(QStringLiteral(" two\nlines "));
    EXPECT_TRUE(service.submitInputWithPrefix(QString()));
    // The first submit gives "? word". The second is trimmed to "two\nlines" and, having a line
    // feed, becomes a block whose empty prefix leaves "\ntwo\nlines\n"; the joining line feed then
    // makes the empty line in the middle.
    EXPECT_EQ(storedText(id), QStringLiteral("? word\n\ntwo\nlines\n"));
    EXPECT_EQ(service.dropSuccessCount(), 2);
}

TEST_F(QuickCaptureServiceTest, EmptyTextOrMarkupCapturesNothing)
{
    const qint64 id = storedNote(QStringLiteral("n"), QStringLiteral("a"));
    test::LogCapture log(log::quickCaptureService());
    QuickCaptureService service(settings, &db);
    service.setTargetNoteId(id);
    EXPECT_FALSE(service.capture(QString()));
    EXPECT_FALSE(service.captureTyped(QString(), ItemType::task));
    EXPECT_FALSE(service.captureWithPrefix(QString(), QStringLiteral("+")));
    EXPECT_EQ(storedText(id), QStringLiteral("a"));
    // A capture into the row logs an "appended" line and a failed one logs its cause, so an empty
    // log shows that these calls stopped before either point.
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
