/*
 * Puts a list of callout definitions through its whole life: built up in memory, written as JSON
 * text under the calloutDefinitions key of a settings file, read back and compared. Definitions go
 * in through add, update or mergeBuiltIns and come out through load or fromRawValue, which differ
 * on bad input: load falls back to the built-in list, while the decoding functions return an empty
 * optional. Order counts throughout, since equality and the id lists depend on it. The fixture
 * gives the tests that touch a file a settings path in a temporary folder of their own.
 */
#include "platform/Settings.h"
#include "storage/CalloutStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Only the id and the name vary, so two results with the same arguments are equal and a failed
// comparison points at one of those two.
CalloutDefinition custom(const char *id, const char *name = "Custom")
{
    return {QString::fromUtf8(id), QString::fromUtf8(name), QStringLiteral("star.fill"), QStringLiteral("pink"),
            QStringLiteral("regular"), false, false};
}

// The ids keep the store's order, so comparing with a literal list checks the sequence as well as
// the membership.
QStringList ids(const CalloutStore &store)
{
    QStringList out;
    for (const auto &d : store.definitions)
        out << d.id();
    return out;
}

class CalloutStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
};

} // namespace

TEST_F(CalloutStoreTest, SettingsRoundTripKeepsOrderAndText)
{
    CalloutStore store(CalloutDefinition::builtInDefaults());
    store.add(custom("tip/1", "Tip"));
    {
        // This Settings object is gone before another one opens the same path, so the later
        // comparison can be met only by what reached the file.
        Settings settings(path());
        store.save(settings);
    }
    // A fresh store object reads the file again, as after a restart.
    Settings reread(path());
    EXPECT_EQ(reread.stringValue(QStringLiteral("calloutDefinitions")), store.rawValue());
    const CalloutStore loaded = CalloutStore::load(reread);
    EXPECT_EQ(loaded, store);
    EXPECT_EQ(ids(loaded), QStringList({"highlight", "question", "quotation", "tip/1"}));
    // The stored text is pinned by its characters, not just by its meaning: fontWeight is written
    // before icon, and the slash in tip/1 appears escaped.
    EXPECT_TRUE(store.rawValue().startsWith(QStringLiteral("[{\"fontWeight\":\"medium\",\"icon\":")));
    EXPECT_TRUE(store.rawValue().contains(QStringLiteral("\"id\":\"tip\\/1\"")));
}

TEST_F(CalloutStoreTest, ReadersSeeTheBuiltInsWhenTheSettingIsAbsentOrUnreadable)
{
    Settings settings(path());
    EXPECT_EQ(CalloutStore::load(settings), CalloutStore::defaultStore());
    EXPECT_EQ(ids(CalloutStore::defaultStore()), QStringList({"highlight", "question", "quotation"}));

    // One incomplete element rejects the whole list; it is neither skipped nor filled in with a
    // default.
    const QString lacksItalic =
        QStringLiteral(R"([{"id":"a","name":"A","icon":"i","paletteColorId":"red","fontWeight":"regular","isBuiltIn":false}])");
    for (const QString &text : {QStringLiteral("not json"), QStringLiteral("{}"), QStringLiteral("[1]"), lacksItalic}) {
        settings.setString(QStringLiteral("calloutDefinitions"), text);
        EXPECT_EQ(CalloutStore::load(settings), CalloutStore::defaultStore()) << text.toStdString();
    }
    // Stored as another type than text counts as absent.
    settings.setBool(QStringLiteral("calloutDefinitions"), true);
    EXPECT_EQ(CalloutStore::load(settings), CalloutStore::defaultStore());

    // An empty list is a list: nothing, not even the built-ins.
    settings.setString(QStringLiteral("calloutDefinitions"), QStringLiteral("[]"));
    const CalloutStore empty = CalloutStore::load(settings);
    EXPECT_TRUE(empty.definitions.isEmpty());
    EXPECT_FALSE(empty.definition(QStringLiteral("highlight")));
}

TEST_F(CalloutStoreTest, AddUpdateAndLookups)
{
    CalloutStore store(CalloutDefinition::builtInDefaults());
    store.add(custom("tip"));
    // An id already in the list makes add do nothing: there are still four ids, and the name stays
    // Custom.
    store.add(custom("tip", "Other name"));
    EXPECT_EQ(ids(store), QStringList({"highlight", "question", "quotation", "tip"}));
    EXPECT_EQ(store.definition(QStringLiteral("tip"))->name(), QStringLiteral("Custom"));

    store.update(custom("tip", "Renamed"));
    EXPECT_EQ(ids(store), QStringList({"highlight", "question", "quotation", "tip"}));
    EXPECT_EQ(store.definition(QStringLiteral("tip"))->name(), QStringLiteral("Renamed"));
    const CalloutStore before = store;
    // Updating an id that is not there must not append it, or the store would differ from the copy
    // taken just before.
    store.update(custom("absent"));
    EXPECT_EQ(store, before);

    // Ids are compared with regard to case, so Tip does not find tip.
    EXPECT_FALSE(store.definition(QStringLiteral("Tip")));
    ASSERT_EQ(store.customDefinitions().size(), 1);
    EXPECT_EQ(store.customDefinitions().front().id(), QStringLiteral("tip"));

    // Duplicates read from text are kept, and lookups find the first.
    const auto duplicates = CalloutStore::fromRawValue(
        QLatin1Char('[') + custom("d", "First").toJson() + QLatin1Char(',') + custom("d", "Second").toJson() + QLatin1Char(']'));
    ASSERT_TRUE(duplicates);
    EXPECT_EQ(duplicates->definitions.size(), 2);
    EXPECT_EQ(duplicates->definition(QStringLiteral("d"))->name(), QStringLiteral("First"));
}

TEST_F(CalloutStoreTest, MergeBuiltInsAppendsOnlyMissingOnes)
{
    CalloutDefinition editedQuestion = CalloutDefinition::question();
    editedQuestion.setName(QStringLiteral("Ask"));
    // The question is already present under a changed name, so only highlight and quotation are
    // appended, after tip and in their default order. The edit survives because presence goes by
    // id.
    CalloutStore store({editedQuestion, custom("tip")});
    store.mergeBuiltIns();
    EXPECT_EQ(ids(store), QStringList({"question", "tip", "highlight", "quotation"}));
    EXPECT_EQ(store.definitions[0].name(), QStringLiteral("Ask"));
    EXPECT_EQ(store.definitions[2], CalloutDefinition::highlight());
}

TEST_F(CalloutStoreTest, EqualityFollowsOrderAndSingleValueEncoding)
{
    const CalloutStore ab({custom("a"), custom("b")});
    const CalloutStore ba({custom("b"), custom("a")});
    EXPECT_NE(ab, ba);
    EXPECT_EQ(CalloutStore::fromRawValue(ab.rawValue()), ab);
    EXPECT_EQ(CalloutStore::fromJsonValue(ab.toJsonValue()), ab);
    // Neither a string whose list holds a number nor a bare number decodes, and both give an empty
    // optional, not the built-in list.
    EXPECT_FALSE(CalloutStore::fromJsonValue(QJsonValue(QStringLiteral("[1]"))));
    EXPECT_FALSE(CalloutStore::fromJsonValue(QJsonValue(3)));
    EXPECT_EQ(CalloutStore().rawValue(), QStringLiteral("[]"));
}
