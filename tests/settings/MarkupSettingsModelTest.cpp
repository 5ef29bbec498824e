/*
 * Tests the model behind the Markup settings on a settings file in a temporary folder: the order
 * of the content rows, their flags, the prefix fields, the callout editor and the reset. open()
 * builds the model on the current store; a test then acts on the model and compares its getters
 * with the stored keys or with the file itself. Some tests also write a key straight into the
 * store between two calls, and the model has to follow. A derived fixture adds a database, a
 * window context and an observed note, to check that edits reach the note and the vault's file.
 */
#include "settings/MarkupSettingsModel.h"

#include "LogCapture.h"

#include "platform/Logging.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "settings/KeyList.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly;

namespace {

using Entry = MarkupSettingsModel::ContentEntry;

class MarkupSettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(settingsPath());
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.json")); }

    // The settings file as written, so that tests see exactly what is stored.
    QJsonObject storedFile() const
    {
        QFile file(settingsPath());
        // Before the first write there is no file, which reads as an empty object.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Writes the file by hand, as a user editing it would, and reads it.
    void seed(const QJsonObject &object)
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
        file.close();
        // The store is replaced here, so call seed() before open(), which builds the model on it.
        // The file is closed first, so that its bytes are on disk when the new store reads them.
        settings = std::make_unique<Settings>(settingsPath());
    }

    // Pass the view model of an open note to have edits reach that note as well; null stands for
    // the panel without a note.
    MarkupSettingsModel &open(RenderedViewModel *vm = nullptr)
    {
        model = std::make_unique<MarkupSettingsModel>(*settings, vm);
        // A new callout's draft can appear after a delay. Zero still leaves it to the event loop,
        // so a test has to wait for the signal but not for time to pass.
        model->setDraftDelay(0);
        return *model;
    }

    // Keys in the order the panel shows them, with the uplifted entries ahead of the rest.
    // orderedKeys() gives the order without that grouping.
    QStringList displayedKeys() const
    {
        QStringList keys;
        for (const Entry &entry : model->displayedEntries())
            keys.push_back(entry.id());
        return keys;
    }

    QStringList orderedKeys() const
    {
        QStringList keys;
        for (const Entry &entry : model->orderedEntries())
            keys.push_back(entry.id());
        return keys;
    }

    QSet<QString> storedSet(const QString &key) const
    {
        // The fallback "null" is no array, so an absent key decodes to an empty set.
        const QStringList list = KeyList::decode(settings->stringValue(key, QStringLiteral("null")));
        return QSet<QString>(list.begin(), list.end());
    }

    QString prefixOf(const QString &key) const
    {
        const auto mapping = PrefixMapping::fromRawValue(settings->stringValue(QStringLiteral("prefixMapping"), {}));
        if (!mapping)
            return QStringLiteral("<unset>");
        if (key.startsWith(QLatin1String("callout:")))
            return mapping->prefixForCalloutId(key.mid(8)).value_or(QStringLiteral("<none>"));
        return mapping->prefix(*ItemType::fromRawValue(key));
    }

    // Declared ahead of the store and the model, so the folder is removed after both are gone.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<MarkupSettingsModel> model;
};

// The first four are uplifted by default and the other nine follow. heading is missing because it
// has a prefix field but no content row.
const QStringList defaultDisplayOrder{
    QStringLiteral("task"),   QStringLiteral("highlight"), QStringLiteral("question"),     QStringLiteral("quotation"),
    QStringLiteral("plainText"), QStringLiteral("bullet"), QStringLiteral("numbered"),     QStringLiteral("code"),
    QStringLiteral("image"),  QStringLiteral("math"),      QStringLiteral("timer"),        QStringLiteral("loopingTimer"),
    QStringLiteral("table")};

TEST_F(MarkupSettingsModelTest, FreshSettingsShowTheDefaultsAndOpeningWritesNothing)
{
    open();
    EXPECT_EQ(displayedKeys(), defaultDisplayOrder);
    EXPECT_EQ(model->upliftedEntries().size(), 4);
    EXPECT_FALSE(model->multiLineBlocksEnabled());
    EXPECT_FALSE(model->inlineFormattingEnabled());
    EXPECT_TRUE(model->smartTypography());
    EXPECT_FALSE(model->restoreBuiltInsShown());
    EXPECT_TRUE(model->newCalloutEnabled());
    EXPECT_EQ(model->field(QStringLiteral("task"))->text, QStringLiteral("+"));
    EXPECT_FALSE(model->field(QStringLiteral("task"))->isError);
    // Plain text has a row in the list but no prefix field.
    EXPECT_FALSE(model->field(QStringLiteral("plainText")).has_value());
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

TEST_F(MarkupSettingsModelTest, BadStoredValuesShowDefaultsAndStayAsStored)
{
    // The values are bad in different ways: text that is not JSON, text and a number where a
    // boolean belongs, an array with a number in it, and an order with a repeated key and two keys
    // that have no row.
    const QJsonObject hand{
        {QStringLiteral("prefixMapping"), QStringLiteral("{not json")},
        {QStringLiteral("multiLineBlocksDisabled"), QStringLiteral("no")},
        {QStringLiteral("smartTypography"), 3},
        {QStringLiteral("disabledPrefixes"), QStringLiteral("[\"code\",1]")},
        {QStringLiteral("defaultCategoryOrder"), QStringLiteral("[\"table\",\"task\",\"table\",\"heading\",\"callout:gone\"]")},
    };
    seed(hand);
    open();
    EXPECT_FALSE(model->multiLineBlocksEnabled());
    EXPECT_TRUE(model->smartTypography());
    // The number in the array spoils the whole list, "code" included, and the model then shows
    // nothing as disabled. loadDisabledPrefixes() differs here: it answers such a text with the
    // advanced types.
    EXPECT_TRUE(model->disabledSet().isEmpty());
    EXPECT_EQ(model->field(QStringLiteral("heading"))->text, QStringLiteral("#"));
    // A repeated key gives one row, at its first place; unknown keys are skipped.
    QStringList expected = defaultDisplayOrder;
    // Keys that the stored order leaves out follow in default order. task comes first there
    // anyway, so moving table to the front gives the expected rows.
    expected.removeAll(QStringLiteral("table"));
    expected.insert(0, QStringLiteral("table"));
    EXPECT_EQ(orderedKeys(), expected);
    EXPECT_EQ(storedFile(), hand);
}

TEST_F(MarkupSettingsModelTest, StoredOrderPutsUpliftedGroupFirst)
{
    settings->setString(QStringLiteral("defaultCategoryOrder"), QStringLiteral(R"(["table","task"])"));
    open();
    EXPECT_EQ(orderedKeys().mid(0, 3), (QStringList{QStringLiteral("table"), QStringLiteral("task"),
                                                    QStringLiteral("highlight")}));
    // table leads the stored order but is not uplifted, so on display it falls behind the four
    // uplifted rows to index 4, still ahead of plainText.
    EXPECT_EQ(displayedKeys().mid(3, 3), (QStringList{QStringLiteral("quotation"), QStringLiteral("table"),
                                                      QStringLiteral("plainText")}));
}

TEST_F(MarkupSettingsModelTest, UpliftMovesTheEntryToTheGroupBoundaryAndStoresTheOrder)
{
    open();
    // code moves from index 7 to index 4, right behind the last entry that was uplifted before.
    model->toggleUplift(Entry::ofType(ItemType::code));
    EXPECT_EQ(orderedKeys().mid(0, 6),
              (QStringList{QStringLiteral("task"), QStringLiteral("highlight"), QStringLiteral("question"),
                           QStringLiteral("quotation"), QStringLiteral("code"), QStringLiteral("plainText")}));
    // Taking the uplift away moves an entry to the same boundary from the other side: four
    // uplifted entries remain at 0 to 3, so task lands at index 4.
    model->toggleUplift(Entry::ofType(ItemType::task));
    EXPECT_EQ(orderedKeys().mid(0, 6),
              (QStringList{QStringLiteral("highlight"), QStringLiteral("question"), QStringLiteral("quotation"),
                           QStringLiteral("code"), QStringLiteral("task"), QStringLiteral("plainText")}));
    EXPECT_EQ(storedSet(QStringLiteral("defaultUpliftedCategories")),
              (QSet<QString>{QStringLiteral("highlight"), QStringLiteral("question"), QStringLiteral("quotation"),
                             QStringLiteral("code")}));
    // The whole order is stored, not just the keys that moved.
    EXPECT_EQ(KeyList::decode(settings->stringValue(QStringLiteral("defaultCategoryOrder"), {})), orderedKeys());

    // The only uplifted entry, once no longer uplifted, goes to the front.
    settings->setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral(R"(["math"])"));
    model->toggleUplift(Entry::ofType(ItemType::math));
    EXPECT_EQ(orderedKeys().first(), QStringLiteral("math"));

    // math was the last uplifted entry, so the group is empty now and the move has nothing to act
    // on.
    model->moveUpliftedEntries(0, 0);
    settings->setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral(R"(["task","bullet"])"));
    // The indexes count within the uplifted group and not over the full order: 1 is bullet, which
    // goes ahead of task.
    model->moveUpliftedEntries(1, 0);
    EXPECT_EQ(displayedKeys().mid(0, 2), (QStringList{QStringLiteral("bullet"), QStringLiteral("task")}));
}

TEST_F(MarkupSettingsModelTest, ListTogglesStoreCompactSortedTexts)
{
    open();
    model->toggleDisabled(QStringLiteral("task"));
    model->toggleQuickCapture(QStringLiteral("bullet"));
    model->toggleVisibility(QStringLiteral("code"));
    // bullet joins the four default types. The keys are sorted, so the text does not depend on the
    // order of the toggles.
    EXPECT_EQ(settings->stringValue(QStringLiteral("quickCaptureTypes"), {}),
              QStringLiteral(R"(["bullet","highlight","question","quotation","task"])"));
    EXPECT_EQ(settings->stringValue(QStringLiteral("defaultHiddenCategories"), {}), QStringLiteral(R"(["code"])"));
    EXPECT_TRUE(model->disabledSet().contains(QStringLiteral("task")));
    // Disabling leaves the other memberships alone.
    EXPECT_TRUE(model->quickCaptureSet().contains(QStringLiteral("task")));
    // A disabled row's field takes no input, and editField() reports that by returning false.
    EXPECT_FALSE(model->isFieldEnabled(QStringLiteral("task")));
    EXPECT_FALSE(model->editField(QStringLiteral("task"), QStringLiteral("|")));

    model->setMultiLineBlocksEnabled(true);
    model->toggleDisabled(QStringLiteral("table"));
    EXPECT_FALSE(model->disabledSet().contains(QStringLiteral("table")));
    // Switching multi-line blocks off puts table into the disabled set. Switching them on again
    // does not take it out, so the earlier choice for table is lost and has to be made again by
    // hand.
    model->setMultiLineBlocksEnabled(false);
    EXPECT_TRUE(model->disabledSet().contains(QStringLiteral("table")));
    model->setMultiLineBlocksEnabled(true);
    EXPECT_TRUE(model->disabledSet().contains(QStringLiteral("table")));
    // The key has the opposite sense of the switch, so switching on stores false.
    EXPECT_EQ(settings->boolValue(QStringLiteral("multiLineBlocksDisabled")), std::optional<bool>(false));
    model->setInlineFormattingEnabled(true);
    EXPECT_EQ(settings->boolValue(QStringLiteral("inlineFormattingDisabled")), std::optional<bool>(false));
}

TEST_F(MarkupSettingsModelTest, ContentAndEditorOnlyFieldsFollowTheValidationTable)
{
    struct Case {
        const char *row;
        QString typed;
        QString shown;
        bool error;
        QString stored; // the row's prefix afterwards
    };
    // Letters, digits, the backslash, the space and accented letters are refused, as is a prefix
    // another row holds: "#" belongs to heading. Longer input is cut to its first character before
    // the check, so "+x" passes as "+" but "x+" fails as "x". A letter with a combining accent
    // counts as one character and is not cut. An empty field is no error, but it stores nothing.
    const Case cases[] = {
        {"task", QStringLiteral("a"), QStringLiteral("a"), true, QStringLiteral("+")},
        {"task", QStringLiteral("7"), QStringLiteral("7"), true, QStringLiteral("+")},
        {"task", QStringLiteral("\\"), QStringLiteral("\\"), true, QStringLiteral("+")},
        {"task", QStringLiteral(" "), QStringLiteral(" "), true, QStringLiteral("+")},
        {"task", QStringLiteral("\u00e9"), QStringLiteral("\u00e9"), true, QStringLiteral("+")},
        {"task", QStringLiteral("e\u0301"), QStringLiteral("e\u0301"), true, QStringLiteral("+")},
        {"task", QStringLiteral("#"), QStringLiteral("#"), true, QStringLiteral("+")},
        {"task", QStringLiteral(""), QStringLiteral(""), false, QStringLiteral("+")},
        {"task", QStringLiteral("+x"), QStringLiteral("+"), false, QStringLiteral("+")},
        {"task", QStringLiteral("x+"), QStringLiteral("x"), true, QStringLiteral("+")},
        {"task", QStringLiteral("|"), QStringLiteral("|"), false, QStringLiteral("|")},
        {"task", QStringLiteral("|;"), QStringLiteral("|"), false, QStringLiteral("|")},
        {"heading", QStringLiteral("+"), QStringLiteral("+"), true, QStringLiteral("#")},
        {"heading", QStringLiteral("{"), QStringLiteral("{"), false, QStringLiteral("{")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2").arg(QLatin1String(c.row), c.typed).toStdString());
        // Without this, a prefix accepted in one row of the table would still be taken in the
        // next.
        settings->remove(QStringLiteral("prefixMapping"));
        open();
        const QString row = QLatin1String(c.row);
        ASSERT_TRUE(model->editField(row, c.typed));
        EXPECT_EQ(model->field(row)->text, c.shown);
        EXPECT_EQ(model->field(row)->isError, c.error);
        // When the prefix ends at its default, the mapping must not be written at all, not even
        // after the default itself was typed, as in "+x".
        if (c.stored == ItemType::fromRawValue(row)->prefix())
            EXPECT_FALSE(settings->contains(QStringLiteral("prefixMapping")));
        else
            EXPECT_EQ(prefixOf(row), c.stored);
        // Leaving shows the stored prefix again, without a mark.
        model->leaveField(row);
        EXPECT_EQ(model->field(row)->text, c.stored);
        EXPECT_FALSE(model->field(row)->isError);
    }
}

TEST_F(MarkupSettingsModelTest, AcceptedPrefixReloadsUnfocusedRowsOnly)
{
    open();
    // The letter is refused but stays in the field while the row has the focus. The next
    // editField() call moves the focus to task.
    model->editField(QStringLiteral("bullet"), QStringLiteral("a"));
    model->editField(QStringLiteral("task"), QStringLiteral("a"));
    // bullet lost focus to task: it shows its stored prefix again.
    EXPECT_EQ(model->field(QStringLiteral("bullet"))->text, QStringLiteral("*"));
    model->editField(QStringLiteral("task"), QStringLiteral("|"));
    EXPECT_EQ(model->field(QStringLiteral("task"))->text, QStringLiteral("|"));
    // A stored prefix that another row now holds shows the mark on load.
    settings->setString(QStringLiteral("prefixMapping"),
                        PrefixMapping::fromRawValue(QStringLiteral(R"({"bullet":"|","task":"|"})"))->rawValue());
    // No edit happens here: the changed mapping in the store is enough to make bullet show that
    // its prefix is taken.
    EXPECT_TRUE(model->field(QStringLiteral("bullet"))->isError);
    EXPECT_EQ(model->field(QStringLiteral("task"))->text, QStringLiteral("|"));
}

TEST_F(MarkupSettingsModelTest, CalloutEditorStoresEveryEditAndKeepsTheStateMachine)
{
    open();
    EXPECT_FALSE(model->edit().has_value());
    ASSERT_TRUE(model->toggleExpanded(QStringLiteral("highlight")));
    // The editor of a built-in callout offers the name and the weight but no prefix, so
    // setEditPrefix() refuses.
    EXPECT_FALSE(model->editHasPrefix());
    EXPECT_FALSE(model->setEditPrefix(QStringLiteral("|")));
    model->setEditName(QStringLiteral("Warning"));
    model->setEditBold(false);
    // An edit of an open callout is stored at once; there is no separate save step.
    EXPECT_EQ(model->calloutStore().definition(QStringLiteral("highlight"))->name(), QStringLiteral("Warning"));
    EXPECT_EQ(model->calloutStore().definition(QStringLiteral("highlight"))->fontWeight(), QStringLiteral("regular"));
    EXPECT_TRUE(model->calloutStore().definition(QStringLiteral("highlight"))->isBuiltIn());
    // An empty name is not stored, and the last usable one stays.
    model->setEditName(QString());
    EXPECT_EQ(model->calloutStore().definition(QStringLiteral("highlight"))->name(), QStringLiteral("Warning"));
    EXPECT_EQ(model->displayedPrefix(*model->calloutStore().definition(QStringLiteral("highlight"))),
              QStringLiteral("!"));

    // New Callout with a row open: the row closes, the draft follows.
    ASSERT_TRUE(model->startNewCallout());
    EXPECT_FALSE(model->expandedCalloutId().has_value());
    EXPECT_FALSE(model->draft().has_value());
    // Between the closing of the row and the draft there is a state with neither, which
    // isDraftPending() reports.
    EXPECT_TRUE(model->isDraftPending());
    // Connecting after startNewCallout() is early enough, because the draft is left to the event
    // loop, which wait() runs.
    QSignalSpy spy(model.get(), &MarkupSettingsModel::changed);
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_TRUE(model->draft().has_value());
    const CalloutDefinition draft = *model->draft();
    // The draft has its final id from the start; adding it keeps the id, and the callout's key is
    // built from it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(draft.id()).hasMatch());
    EXPECT_EQ(draft.icon(), QStringLiteral("star.fill"));
    EXPECT_EQ(draft.paletteColorId(), QStringLiteral("blue"));
    EXPECT_EQ(draft.fontWeight(), QStringLiteral("regular"));
    EXPECT_FALSE(model->newCalloutEnabled());

    // Add stays off until the draft has a name and a free usable prefix.
    const QString storedBefore = settings->stringValue(QStringLiteral("calloutDefinitions"), {});
    struct Step {
        QString name;
        QString prefix;
        bool addEnabled;
    };
    // The steps lack a prefix, then a name, then use task's prefix, two characters and a letter.
    // "<<" is not cut to a usable "<" as in a content row's field. A single space is enough for a
    // name.
    const Step steps[] = {
        {QStringLiteral("Idea"), QString(), false},        {QString(), QStringLiteral("<"), false},
        {QStringLiteral("Idea"), QStringLiteral("+"), false}, {QStringLiteral("Idea"), QStringLiteral("<<"), false},
        {QStringLiteral("Idea"), QStringLiteral("a"), false}, {QStringLiteral(" "), QStringLiteral("<"), true},
    };
    for (const Step &s : steps) {
        model->setEditName(s.name);
        model->setEditPrefix(s.prefix);
        EXPECT_EQ(model->addEnabled(), s.addEnabled) << s.name.toStdString() << " / " << s.prefix.toStdString();
        if (!s.addEnabled) {
            // addDraft() checks the conditions itself and does not rely on a disabled button.
            EXPECT_FALSE(model->addDraft());
        }
    }
    // Until it is added, a draft lives in the model alone, unlike the edits of a stored callout.
    EXPECT_EQ(settings->stringValue(QStringLiteral("calloutDefinitions"), {}), storedBefore);
    // Bold is stored as the weight "medium" and its opposite as "regular".
    model->setEditBold(true);
    ASSERT_TRUE(model->addDraft());
    EXPECT_FALSE(model->draft().has_value());
    const CalloutDefinition added = model->calloutStore().definitions.last();
    EXPECT_EQ(added.id(), draft.id());
    EXPECT_EQ(added.name(), QStringLiteral(" "));
    EXPECT_EQ(added.fontWeight(), QStringLiteral("medium"));
    const QString key = QStringLiteral("callout:") + draft.id();
    EXPECT_EQ(prefixOf(key), QStringLiteral("<"));
    // A new callout goes to the end of the order, and the stored order names it too.
    EXPECT_EQ(orderedKeys().last(), key);
    EXPECT_EQ(KeyList::decode(settings->stringValue(QStringLiteral("defaultCategoryOrder"), {})).last(), key);
    EXPECT_EQ(model->field(key)->text, QStringLiteral("<"));

    // The open custom callout's prefix is flagged, never cut.
    ASSERT_TRUE(model->toggleExpanded(draft.id()));
    EXPECT_TRUE(model->editHasPrefix());
    model->setEditPrefix(QStringLiteral("]]"));
    EXPECT_TRUE(model->edit()->prefixError);
    EXPECT_EQ(model->edit()->prefix, QStringLiteral("]]"));
    model->setEditPrefix(QStringLiteral("#"));
    EXPECT_TRUE(model->edit()->prefixError);
    // Neither "]]" nor heading's "#" has reached the mapping; the last accepted prefix stays until
    // "]" replaces it.
    EXPECT_EQ(prefixOf(key), QStringLiteral("<"));
    model->setEditPrefix(QStringLiteral("]"));
    EXPECT_FALSE(model->edit()->prefixError);
    EXPECT_EQ(prefixOf(key), QStringLiteral("]"));

    // Deleting it removes its prefix, its place in the order and its keys
    // from the default lists.
    model->toggleVisibility(key);
    // Hiding and uplifting the callout first puts its key into both default lists, so that the
    // deletion has something to remove there.
    model->toggleUplift(Entry::ofCallout(draft.id()));
    ASSERT_TRUE(model->deleteCallout(draft.id()));
    EXPECT_FALSE(model->expandedCalloutId().has_value());
    EXPECT_EQ(prefixOf(key), QStringLiteral("<none>"));
    EXPECT_FALSE(orderedKeys().contains(key));
    EXPECT_FALSE(storedSet(QStringLiteral("defaultHiddenCategories")).contains(key));
    EXPECT_FALSE(storedSet(QStringLiteral("defaultUpliftedCategories")).contains(key));
    EXPECT_FALSE(model->field(key).has_value());
}

TEST_F(MarkupSettingsModelTest, RestoreBuiltInsShowsWheneverABuiltInIsMissing)
{
    open();
    settings->setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral(R"(["question","task"])"));
    // No row is open here, so the draft is there at once and can be edited without waiting for a
    // signal.
    ASSERT_TRUE(model->startNewCallout());
    model->setEditName(QStringLiteral("Mine"));
    model->setEditPrefix(QStringLiteral("<"));
    ASSERT_TRUE(model->addDraft());
    EXPECT_FALSE(model->restoreBuiltInsShown());

    ASSERT_TRUE(model->deleteCallout(QStringLiteral("question")));
    // Three callouts are still stored, one of them custom.
    EXPECT_EQ(model->calloutStore().definitions.size(), 3);
    // A count would miss this: three callouts are stored, as many as there are built-ins, but one
    // of the three is custom.
    EXPECT_TRUE(model->restoreBuiltInsShown());
    EXPECT_EQ(storedSet(QStringLiteral("defaultUpliftedCategories")), QSet<QString>{QStringLiteral("task")});
    // The row belongs to the item type, so it stays when the built-in callout of that name is
    // deleted.
    EXPECT_TRUE(displayedKeys().contains(QStringLiteral("question")));

    ASSERT_TRUE(model->restoreBuiltIns());
    // A restored callout goes to the end, and the custom one is kept. With nothing missing, a
    // second restore returns false.
    EXPECT_EQ(model->calloutStore().definitions.last().id(), QStringLiteral("question"));
    EXPECT_EQ(model->calloutStore().customDefinitions().size(), 1);
    EXPECT_FALSE(model->restoreBuiltInsShown());
    EXPECT_FALSE(model->restoreBuiltIns());
}

TEST_F(MarkupSettingsModelTest, UnreadableCalloutsAreShownReadOnlyUntilReset)
{
    // This is valid JSON, but its one entry has just an id and a name, which is not enough for a
    // callout.
    const QString broken = QStringLiteral(R"([{"id":"mine","name":"Mine"}])");
    seed({{QStringLiteral("calloutDefinitions"), broken}});
    // The capture starts before open(), so that a message logged while the model first reads the
    // callouts is counted.
    test::LogCapture log(log::settings());
    open();
    EXPECT_FALSE(model->calloutsReadable());
    EXPECT_EQ(model->calloutStore(), CalloutStore::defaultStore());
    EXPECT_EQ(log.lines().size(), 1);
    // The model shows the default callouts in place of the unreadable text. Storing an edit of
    // them would overwrite what the user has, so callout edits are refused.
    EXPECT_FALSE(model->toggleExpanded(QStringLiteral("highlight")));
    EXPECT_FALSE(model->deleteCallout(QStringLiteral("question")));
    EXPECT_FALSE(model->startNewCallout());
    EXPECT_FALSE(model->newCalloutEnabled());
    EXPECT_FALSE(model->restoreBuiltInsShown());
    EXPECT_FALSE(model->setEditName(QStringLiteral("x")));
    // Other edits still work and leave the callouts alone.
    model->toggleVisibility(QStringLiteral("task"));
    model->editField(QStringLiteral("task"), QStringLiteral("|"));
    EXPECT_EQ(settings->stringValue(QStringLiteral("calloutDefinitions"), {}), broken);
    // The later edits have not logged the same problem again.
    EXPECT_EQ(log.lines().size(), 1);

    // Reset is the one step here that may replace the unreadable text, and callouts can be edited
    // afterwards.
    model->resetToDefaults();
    EXPECT_TRUE(model->calloutsReadable());
    EXPECT_EQ(settings->stringValue(QStringLiteral("calloutDefinitions"), {}), CalloutStore::defaultStore().rawValue());
    EXPECT_TRUE(model->toggleExpanded(QStringLiteral("highlight")));
}

TEST_F(MarkupSettingsModelTest, ResetWritesEveryDefault)
{
    open();
    model->toggleDisabled(QStringLiteral("code"));
    model->setSmartTypography(false);
    model->editField(QStringLiteral("task"), QStringLiteral("|"));
    model->leaveField(QStringLiteral("task"));
    model->resetToDefaults();
    // The defaults are read from the file, so the reset has to write them out; removing the keys
    // would not do.
    const QJsonObject stored = storedFile();
    EXPECT_EQ(stored.value(QStringLiteral("prefixMapping")).toString(), PrefixMapping::defaults().rawValue());
    EXPECT_EQ(stored.value(QStringLiteral("defaultHiddenCategories")).toString(), QStringLiteral("[]"));
    EXPECT_EQ(stored.value(QStringLiteral("defaultUpliftedCategories")).toString(),
              QStringLiteral(R"(["task","highlight","question","quotation"])"));
    EXPECT_EQ(stored.value(QStringLiteral("defaultCategoryOrder")).toString(), QStringLiteral("[]"));
    EXPECT_EQ(stored.value(QStringLiteral("disabledPrefixes")).toString(), ItemType::defaultDisabledPrefixes());
    EXPECT_EQ(stored.value(QStringLiteral("quickCaptureTypes")).toString(), ItemType::defaultQuickCaptureTypes());
    // Stored as true, the first two keys mean that their switch is off, while smartTypography is
    // on.
    for (const char *key : {"multiLineBlocksDisabled", "inlineFormattingDisabled", "smartTypography"})
        EXPECT_EQ(stored.value(QLatin1String(key)), QJsonValue(true)) << key;
    EXPECT_EQ(model->field(QStringLiteral("task"))->text, QStringLiteral("+"));
    EXPECT_EQ(displayedKeys(), defaultDisplayOrder);
}

// With a note open, visibility, uplift and order edits also reach the
// note's display preference.
class MarkupSettingsWithNoteTest : public MarkupSettingsModelTest {
protected:
    // The base SetUp runs first, because it creates the settings that the database and the context
    // are given.
    void SetUp() override
    {
        MarkupSettingsModelTest::SetUp();
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), settings.get());
        context = std::make_unique<WindowContext>(*db, *settings);
        vm = std::make_unique<RenderedViewModel>(*context);
        vm->setLanguageDetection({});
        Note note(QStringLiteral("Note"));
        db->saveNote(note);
        SyncEngine engine{PrefixMapping::defaults()};
        // The note needs its id from saveNote() before its text can be synced. With the default
        // prefixes the text gives a heading, a task and a highlight.
        engine.store(*db, note, engine.sync(*note.id, QStringLiteral("# Head\n+ task\n! note"), {}, false, true));
        QSignalSpy spy(vm.get(), &RenderedViewModel::displayPreferenceChanged);
        vm->startObserving(*note.id);
        // The display preference can arrive after startObserving() has returned, and the tests
        // read it without a check. The spy is connected before that call, so no signal is missed.
        while (!vm->displayPreference())
            ASSERT_TRUE(spy.wait(10000));
    }

    // Declared in the order of construction, so teardown runs from the view model back to the
    // database.
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<RenderedViewModel> vm;
};

TEST_F(MarkupSettingsWithNoteTest, EditsReachTheNoteAndResetClearsIt)
{
    open(vm.get());
    model->toggleVisibility(QStringLiteral("code"));
    model->toggleVisibility(QStringLiteral("bullet"));
    // Hidden categories are compared as sets, since their order carries no meaning. The category
    // order further down is compared as a list.
    EXPECT_EQ(QSet<QString>(vm->displayPreference()->hiddenCategories.begin(),
                            vm->displayPreference()->hiddenCategories.end()),
              storedSet(QStringLiteral("defaultHiddenCategories")));
    model->toggleUplift(Entry::ofType(ItemType::math));
    EXPECT_TRUE(vm->displayPreference()->upliftedCategories.contains(QStringLiteral("math")));
    EXPECT_EQ(vm->displayPreference()->categoryOrder, orderedKeys());

    // The reset empties the note's hidden categories and its order, but its uplifted categories go
    // back to the four defaults and not to none.
    model->resetToDefaults();
    EXPECT_TRUE(vm->displayPreference()->hiddenCategories.isEmpty());
    EXPECT_TRUE(vm->displayPreference()->categoryOrder.isEmpty());
    EXPECT_EQ(QSet<QString>(vm->displayPreference()->upliftedCategories.begin(),
                            vm->displayPreference()->upliftedCategories.end()),
              (QSet<QString>{QStringLiteral("task"), QStringLiteral("highlight"), QStringLiteral("question"),
                             QStringLiteral("quotation")}));
}

} // namespace

namespace {

// The vault's copy of the display defaults holds, after each edit of them
// in the panel, exactly what the settings store: hiding and showing types,
// uplifting one and moving it. (The file once lagged one toggle behind.)
TEST_F(MarkupSettingsWithNoteTest, TheVaultFileFollowsEachEditOfTheDisplayDefaults)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
    auto vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")),
                                                std::make_shared<WriteEchoTracker>());
    vault->ensureDirectories();
    // The model is not handed the vault itself. It is attached to the context behind the view
    // model, and that has to happen before the first edit.
    context->setVault(vault);
    open(vm.get());
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    // The steps build on one another, and hidden is the full list after the step. The last one
    // moves math, the fifth and last uplifted entry, to the front.
    const struct {
        const char *name;
        std::function<void()> edit;
        QStringList hidden;
    } steps[] = {
        {"hide bullet", [&] { model->toggleVisibility(QStringLiteral("bullet")); }, {QStringLiteral("bullet")}},
        {"hide task", [&] { model->toggleVisibility(QStringLiteral("task")); },
         {QStringLiteral("bullet"), QStringLiteral("task")}},
        {"show bullet", [&] { model->toggleVisibility(QStringLiteral("bullet")); }, {QStringLiteral("task")}},
        {"uplift math", [&] { model->toggleUplift(Entry::ofType(ItemType::math)); }, {QStringLiteral("task")}},
        {"move it first", [&] { model->moveUpliftedEntries(int(model->upliftedEntries().size()) - 1, 0); },
         {QStringLiteral("task")}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const VaultSettings before = VaultSettings::fromDefaults(*settings);
        step.edit();
        const VaultSettings stored = VaultSettings::fromDefaults(*settings);
        // After a step without effect, a file left from the step before would still match, so such
        // a step fails the test.
        ASSERT_FALSE(stored == before) << "the step changed nothing";
        EXPECT_EQ(sorted(stored.defaultHiddenCategories), step.hidden);
        // The file is read right after the edit with no wait, so it has to be written before the
        // edit returns.
        const VaultSettings written = VaultSettings::readFile(vault->settingsFilePath());
        EXPECT_EQ(sorted(written.defaultHiddenCategories), sorted(stored.defaultHiddenCategories));
        EXPECT_EQ(sorted(written.defaultUpliftedCategories), sorted(stored.defaultUpliftedCategories));
        EXPECT_EQ(written.defaultCategoryOrder, stored.defaultCategoryOrder);
    }
}

} // namespace
