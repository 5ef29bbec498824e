/*
 * Runs the shortcut store against a real settings file in a temporary directory and checks which
 * combination each action gets, what is written back and what is logged. Stored entries lie over
 * the defaults: a missing entry means the action's default, a null entry means no shortcut. Tests
 * usually seed the file, call start() to load it, act on the store, then read the file through a
 * new Settings, as a later start would. Loading may rewrite the bindings but leaves the generation
 * alone; setBinding() and resetToDefaults() each raise it by one.
 */
#include "keys/ShortcutStore.h"

#include "platform/Logging.h"
#include "platform/Settings.h"

#include "LogCapture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

class ShortcutStoreTest : public ::testing::Test {
protected:
    // Replaces the whole file, since WriteOnly truncates it. The file is closed on return, so a
    // Settings made afterwards reads all of it.
    void seed(const QByteArray &json)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // Seeds "shortcutBindings" as a data value holding these bytes.
    void seedBindings(const QByteArray &bytes, const QByteArray &more = {})
    {
        // Base64 lets the JSON file carry bytes that are empty or not JSON at all. `more` is
        // spliced in before the closing brace, so it must begin with a comma.
        seed("{\"shortcutBindings\": {\"$data\": \"" + bytes.toBase64() + "\"}" + more + "}");
    }
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    // Loads the file into a new store, as a restart would. References returned by an earlier call
    // dangle afterwards.
    ShortcutStore &start()
    {
        // The store refers to the Settings, so it has to go before the next line replaces that
        // object.
        store.reset();
        settings = std::make_unique<Settings>(path());
        store = std::make_unique<ShortcutStore>(*settings);
        return *store;
    }
    // The stored bytes as a later start reads them.
    std::optional<QByteArray> storedBindings() const { return Settings(path()).dataValue("shortcutBindings"); }
    std::optional<double> storedGeneration() const { return Settings(path()).numberValue("shortcutGeneration"); }

    // Members are destroyed in reverse order: the store, then the Settings it uses, then the
    // directory holding their file.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ShortcutStore> store;
};

TEST_F(ShortcutStoreTest, NoStoredValueGivesEveryDefault)
{
    // The capture has to exist before start(), because loading is what would log.
    LogCapture log(log::shortcutStore());
    ShortcutStore &s = start();
    for (const AppAction action : AppAction::allCases())
        EXPECT_EQ(s.binding(action), action.defaultKeyCombo()) << action.rawValue().toStdString();
    // A literal value, since the loop above would still pass if a default changed.
    EXPECT_EQ(s.binding(AppAction::quickCapture), (KeyCombo{46, 0x1800}));
    EXPECT_EQ(s.generation(), 0);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ShortcutStoreTest, StoredNoneRemovesOnlyThatShortcut)
{
    seedBindings(R"({"zoomIn":null})");
    ShortcutStore &s = start();
    EXPECT_EQ(s.binding(AppAction::zoomIn), std::nullopt);
    EXPECT_EQ(s.binding(AppAction::zoomOut), (KeyCombo{27, 0x100}));
}

// Delete Note's default was Ctrl+Backspace, which text fields delete a word
// with; it is Ctrl+Shift+Backspace now. Bindings stored before that follow
// the new default where they held the old one, and keep the user's choices.
TEST_F(ShortcutStoreTest, AStoredOldDefaultFollowsTheNewOne)
{
    // In the JSON below, 0x100 appears as 256 and 0x300 as 768.
    const KeyCombo oldDefault{51, 0x100};
    const KeyCombo newDefault{51, 0x300};
    EXPECT_EQ(AppAction(AppAction::deleteNote).defaultKeyCombo(), newDefault);
    // "shortcutDefaultsRevision": 1 in `more` marks bindings saved since the change; without it an
    // entry equal to the old default is taken as never chosen. The check for a new default already
    // in use by another action runs either way, as the last case shows.
    const struct {
        const char *why;
        QByteArray stored;
        QByteArray more;
        std::optional<KeyCombo> deleteNote;
        const char *storedAfter; // null: left as seeded
    } cases[] = {
        {"the old default, stored before the change", R"({"deleteNote":{"keyCode":51,"modifiers":256}})", "",
         newDefault, "{}"},
        {"the old default among other choices",
         R"({"pinNote":{"keyCode":35,"modifiers":256},"deleteNote":{"keyCode":51,"modifiers":256}})", "", newDefault,
         R"({"pinNote":{"keyCode":35,"modifiers":256}})"},
        {"the same combination, chosen since the change", R"({"deleteNote":{"keyCode":51,"modifiers":256}})",
         R"(, "shortcutDefaultsRevision": 1)", oldDefault, nullptr},
        {"another combination", R"({"deleteNote":{"keyCode":35,"modifiers":768}})", "", KeyCombo{35, 0x300}, nullptr},
        {"no shortcut", R"({"deleteNote":null})", "", std::nullopt, nullptr},
        // The user gave the new default to another action: it stays there.
        {"the new default taken", R"({"pinNote":{"keyCode":51,"modifiers":768},"deleteNote":{"keyCode":51,"modifiers":256}})",
         "", std::nullopt, R"({"pinNote":{"keyCode":51,"modifiers":768},"deleteNote":null})"},
        {"the new default taken while the old one was followed", R"({"pinNote":{"keyCode":51,"modifiers":768}})", "",
         std::nullopt, R"({"pinNote":{"keyCode":51,"modifiers":768},"deleteNote":null})"},
        {"the new default taken, read again since", R"({"pinNote":{"keyCode":51,"modifiers":768}})",
         R"(, "shortcutDefaultsRevision": 1)", std::nullopt,
         R"({"pinNote":{"keyCode":51,"modifiers":768},"deleteNote":null})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        seedBindings(c.stored, c.more);
        ShortcutStore &s = start();
        EXPECT_EQ(s.binding(AppAction::deleteNote), c.deleteNote);
        // In the first case the entry is removed rather than rewritten, leaving "{}", so Delete
        // Note has no entry and takes its default. Where pinNote holds the new default, Delete
        // Note gets an explicit null instead, or it would fall back to that same combination.
        EXPECT_EQ(storedBindings(), c.storedAfter ? QByteArray(c.storedAfter) : c.stored);
        // Adjusting the bindings while loading does not count as a change by the user.
        EXPECT_EQ(s.generation(), 0);
        // The new default does one thing at most: the user's own binding
        // keeps it.
        const auto holders = std::count_if(AppAction::allCases().begin(), AppAction::allCases().end(),
                                           [&](AppAction action) { return s.binding(action) == newDefault; });
        // None is fine too: with "no shortcut" or "another combination" nobody holds the new
        // default.
        EXPECT_LE(holders, 1);
        // Read again, the bindings are what the user left.
        EXPECT_EQ(start().binding(AppAction::deleteNote), c.deleteNote);
    }
    // Once the bindings are saved, the old default is a choice like any.
    seedBindings("{}");
    // Saving must also record the revision, as the seeded file has none; otherwise the next start
    // would drop this entry as an old default.
    start().setBinding(oldDefault, AppAction::deleteNote);
    EXPECT_EQ(start().binding(AppAction::deleteNote), oldDefault);
}

// A stored mask with bits the recorder never sets (Caps Lock's 0x10000) is
// read as what it shows, and matched so; read so, it takes no combination
// another action has.
TEST_F(ShortcutStoreTest, ModifierBitsTheRecorderNeverSetsAreMasked)
{
    const KeyCombo deleteNote{51, 0x300};
    // 66304 is 0x10300; without the 0x10000 bit it is 0x300, or 768. With every bit set, the four
    // known ones remain: 0x1b00, or 6912. In the third case the masked value equals Delete Note's
    // default, so pinNote is stored as null.
    const struct {
        const char *why;
        QByteArray stored;
        std::optional<KeyCombo> pinNote;
        QByteArray storedAfter;
    } cases[] = {
        {"a combination of its own", R"({"pinNote":{"keyCode":35,"modifiers":66304}})", KeyCombo{35, 0x300},
         R"({"pinNote":{"keyCode":35,"modifiers":768}})"},
        {"every unknown bit", R"({"pinNote":{"keyCode":35,"modifiers":4294967295}})", KeyCombo{35, 0x1b00},
         R"({"pinNote":{"keyCode":35,"modifiers":6912}})"},
        {"Delete Note's combination", R"({"pinNote":{"keyCode":51,"modifiers":66304}})", std::nullopt,
         R"({"pinNote":null})"},
        {"a clean mask, left alone", R"({"pinNote":{"keyCode":35,"modifiers":768}})", KeyCombo{35, 0x300},
         R"({"pinNote":{"keyCode":35,"modifiers":768}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The revision keeps the step for old defaults out of this test, so masking alone explains
        // the rewritten bytes.
        seedBindings(c.stored, R"(, "shortcutDefaultsRevision": 1)");
        ShortcutStore &s = start();
        EXPECT_EQ(s.binding(AppAction::pinNote), c.pinNote);
        EXPECT_EQ(s.binding(AppAction::deleteNote), deleteNote);
        EXPECT_EQ(storedBindings(), c.storedAfter);
        // A second start reads the rewritten bytes, which must mean the same as the first reading.
        EXPECT_EQ(start().binding(AppAction::pinNote), c.pinNote);
    }
}

TEST_F(ShortcutStoreTest, UnreadableDataIsLoggedOnceAndKeptUntilTheNextSave)
{
    const QByteArray cases[] = {
        "not json",
        "",
        R"(["newNote"])",
        R"({"newNote":{"keyCode":45}})",
        R"({"newNote":{"keyCode":45,"modifiers":-1}})",
        // A bad value fails the whole decode even under a name that is no action.
        R"({"newNote":null,"someday":{"keyCode":"x","modifiers":0}})",
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        // A new capture for each case makes the count of one apply to this load alone.
        LogCapture log(log::shortcutStore());
        seedBindings(bytes);
        ShortcutStore &s = start();
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().front().startsWith("ShortcutStore: failed to decode bindings: "));
        EXPECT_TRUE(s.customBindings().empty());
        // Nothing is taken from data that fails to decode. In the last case newNote has a readable
        // null, yet it still gets its default.
        EXPECT_EQ(s.binding(AppAction::newNote), (KeyCombo{45, 0x100}));
        EXPECT_EQ(storedBindings(), bytes);
    }
    // `store` is the one left by the loop's last pass. Its first save replaces the unreadable
    // bytes entirely.
    store->setBinding(KeyCombo{35, 0x300}, AppAction::pinNote);
    EXPECT_EQ(storedBindings(), R"({"pinNote":{"keyCode":35,"modifiers":768}})");
}

TEST_F(ShortcutStoreTest, TextInsteadOfDataReadsAsNoBindings)
{
    LogCapture log(log::shortcutStore());
    // The value is plain text without the "$data" wrapper, so it counts as absent rather than
    // damaged: the null inside it has no effect and nothing is logged.
    seed(R"({"shortcutBindings": "{\"newNote\":null}"})");
    ShortcutStore &s = start();
    EXPECT_EQ(s.binding(AppAction::newNote), (KeyCombo{45, 0x100}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ShortcutStoreTest, UnknownNamesAreSkippedAndDropAtTheNextSave)
{
    seedBindings(R"({"retiredAction":{"keyCode":1,"modifiers":256},"newNote":{"keyCode":45,"modifiers":768}})");
    ShortcutStore &s = start();
    EXPECT_EQ(s.binding(AppAction::newNote), (KeyCombo{45, 0x300}));
    // An unknown name with a well-formed value is passed over alone, while a malformed value would
    // have discarded newNote's entry too.
    EXPECT_EQ(s.customBindings().size(), 1u);
    s.save();
    EXPECT_EQ(storedBindings(), R"({"newNote":{"keyCode":45,"modifiers":768}})");
}

TEST_F(ShortcutStoreTest, SettingACombinationTakesItFromItsHolder)
{
    ShortcutStore &s = start();
    QSignalSpy changed(&s, &ShortcutStore::customBindingsChanged);
    // This is New Note's default, held without any entry. Taking it away therefore needs an
    // explicit null for newNote, or the default would come back at once.
    s.setBinding(KeyCombo{45, 0x100}, AppAction::browseNotes);
    EXPECT_EQ(s.binding(AppAction::newNote), std::nullopt);
    EXPECT_EQ(s.binding(AppAction::browseNotes), (KeyCombo{45, 0x100}));
    EXPECT_EQ(storedBindings(), R"({"newNote":null,"browseNotes":{"keyCode":45,"modifiers":256}})");
    // Two actions changed, but one call counts as one change and sends one signal.
    EXPECT_EQ(storedGeneration(), 1);
    EXPECT_EQ(changed.count(), 1);

    // The quick-capture combination leaves the hot key without a binding.
    s.setBinding(KeyCombo{46, 0x1800}, AppAction::newNote);
    EXPECT_EQ(s.binding(AppAction::quickCapture), std::nullopt);
    EXPECT_EQ(storedBindings(),
              R"({"newNote":{"keyCode":46,"modifiers":6144},"browseNotes":{"keyCode":45,"modifiers":256},)"
              R"("quickCapture":null})");
    EXPECT_EQ(storedGeneration(), 2);

    // A user's own entry loses the combination too; an action whose default
    // is the combination but which was rebound keeps its entry.
    s.setBinding(KeyCombo{45, 0x100}, AppAction::zoomIn);
    // browseNotes held the combination through its own entry, which is cleared. newNote has it
    // only as a default that its entry overrides, so there is nothing to take.
    EXPECT_EQ(s.binding(AppAction::browseNotes), std::nullopt);
    EXPECT_EQ(s.binding(AppAction::newNote), (KeyCombo{46, 0x1800}));
    s.setBinding(KeyCombo{1, 0x100}, AppAction::copySource);
    s.setBinding(KeyCombo{1, 0x100}, AppAction::copyRendered);
    EXPECT_EQ(s.binding(AppAction::copySource), std::nullopt);
    EXPECT_EQ(s.binding(AppAction::saveToFile), std::nullopt);
    // Only the exact pair conflicts: the same key with Shift, 0x300 against 0x100, stays where it
    // is.
    EXPECT_EQ(s.binding(AppAction::saveAsToFile), (KeyCombo{1, 0x300}));
    // One for each of the five setBinding() calls, however many holders lost their combination.
    EXPECT_EQ(storedGeneration(), 5);
}

TEST_F(ShortcutStoreTest, RebindingTheSameCombinationStillCountsAChange)
{
    ShortcutStore &s = start();
    s.setBinding(KeyCombo{43, 0x100}, AppAction::showSettings);
    // The combination equals the default but is stored all the same, and it takes nothing from any
    // other action.
    EXPECT_EQ(storedBindings(), R"({"showSettings":{"keyCode":43,"modifiers":256}})");
    EXPECT_EQ(storedGeneration(), 1);
    for (const AppAction action : AppAction::allCases())
        EXPECT_EQ(s.binding(action), action.defaultKeyCombo()) << action.rawValue().toStdString();
}

TEST_F(ShortcutStoreTest, ClearingSkipsTheConflictPass)
{
    seedBindings(R"({"pinNote":{"keyCode":45,"modifiers":256}})", R"(, "shortcutGeneration": 41)");
    ShortcutStore &s = start();
    // Duplicates in stored data are kept: conflicts are settled only when setting.
    EXPECT_EQ(s.binding(AppAction::pinNote), (KeyCombo{45, 0x100}));
    // pinNote holds the combination through its entry and newNote as its default, so both answer
    // with it.
    EXPECT_EQ(s.binding(AppAction::newNote), (KeyCombo{45, 0x100}));
    s.setBinding(std::nullopt, AppAction::deleteNote);
    EXPECT_EQ(s.binding(AppAction::deleteNote), std::nullopt);
    // Clearing brings in no combination that could conflict, so the duplicate made by the seed
    // survives this save as well.
    EXPECT_EQ(s.binding(AppAction::newNote), (KeyCombo{45, 0x100}));
    EXPECT_EQ(storedBindings(), R"({"pinNote":{"keyCode":45,"modifiers":256},"deleteNote":null})");
    EXPECT_EQ(storedGeneration(), 42);
}

TEST_F(ShortcutStoreTest, ResetStoresTheEmptyObject)
{
    seedBindings(R"({"zoomIn":null,"newNote":null})", R"(, "shortcutGeneration": "seven")");
    ShortcutStore &s = start();
    QSignalSpy changed(&s, &ShortcutStore::customBindingsChanged);
    s.resetToDefaults();
    EXPECT_EQ(changed.count(), 1);
    // A reset stores an empty object rather than removing the value.
    EXPECT_EQ(storedBindings(), "{}");
    EXPECT_EQ(storedGeneration(), 1); // text counted as 0
    EXPECT_EQ(s.binding(AppAction::zoomIn), (KeyCombo{24, 0x100}));
    EXPECT_EQ(s.binding(AppAction::quickCapture), (KeyCombo{46, 0x1800}));

    // Loading never counts a change, and a reset of nothing still does.
    start().resetToDefaults();
    // The new store read 1 from the file, so loading added nothing and the reset made it 2.
    EXPECT_EQ(storedGeneration(), 2);
}

TEST_F(ShortcutStoreTest, CustomBindingsNotifyOnlyOnADifference)
{
    ShortcutStore &s = start();
    QSignalSpy changed(&s, &ShortcutStore::customBindingsChanged);
    s.setCustomBindings({{AppAction::zoomIn, std::nullopt}});
    s.setCustomBindings({{AppAction::zoomIn, std::nullopt}});
    EXPECT_EQ(changed.count(), 1);
    // This is zoomIn's default, yet it differs from the null entry before it, so the signal is
    // sent again.
    s.setCustomBindings({{AppAction::zoomIn, KeyCombo{24, 0x100}}});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(QFile::exists(path())); // only setBinding and reset save
}

} // namespace
