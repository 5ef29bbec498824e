/*
 * Checks that a WindowContext takes its prefix mapping from the prefixMapping setting and its URL
 * from the vault it is given, and signals when either really changes. The fixture supplies a
 * temporary directory with a settings store and a database in it, and the tests build their
 * contexts on those two. Settings are changed through the store alone, without a call on the
 * context, so the context has to follow the store by itself.
 */
#include "vault/WindowContext.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// The order of the members matters: dir comes first because both paths lie in it, and settings
// comes before db, which is given its address. Destruction runs the other way, so the directory
// goes last.
struct WindowContextTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};

    static PrefixMapping starTasks()
    {
        PrefixMapping mapping;
        EXPECT_TRUE(mapping.setPrefix(QStringLiteral("|"), ItemType::task));
        return mapping;
    }
};

TEST_F(WindowContextTest, ThePrefixMappingIsTheStoredOneOrTheDefaultAndTheStoredValueStays)
{
    const struct {
        const char *name;
        QVariant stored;
        PrefixMapping expected;
    } cases[] = {
        {"nothing stored", QVariant(), PrefixMapping::defaults()},
        {"a mapping", starTasks().rawValue(), starTasks()},
        {"not JSON", QStringLiteral("{task"), PrefixMapping::defaults()},
        {"not an object", QStringLiteral("[\"+\"]"), PrefixMapping::defaults()},
        {"a number", 3.0, PrefixMapping::defaults()},
        {"a Boolean", true, PrefixMapping::defaults()},
    };
    for (const auto &c : cases) {
        // The rows share one store, so the value of the row before is removed first. The invalid
        // QVariant of the first row matches no branch below and leaves the key unset.
        settings.remove(QStringLiteral("prefixMapping"));
        if (c.stored.typeId() == QMetaType::QString)
            settings.setString(QStringLiteral("prefixMapping"), c.stored.toString());
        else if (c.stored.typeId() == QMetaType::Double)
            settings.setNumber(QStringLiteral("prefixMapping"), c.stored.toDouble());
        else if (c.stored.typeId() == QMetaType::Bool)
            settings.setBool(QStringLiteral("prefixMapping"), c.stored.toBool());
        const WindowContext context(db, settings);
        EXPECT_EQ(context.prefixMapping(), c.expected) << c.name;
        // Falling back to the defaults must neither overwrite nor clear the stored value.
        EXPECT_EQ(settings.value(QStringLiteral("prefixMapping")), c.stored) << c.name;
    }
}

TEST_F(WindowContextTest, FollowsTheSettingAndSignalsOnlyAnotherMapping)
{
    WindowContext context(db, settings);
    QSignalSpy changes(&context, &WindowContext::prefixMappingChanged);

    settings.setString(QStringLiteral("prefixMapping"), starTasks().rawValue());
    EXPECT_EQ(context.prefixMapping(), starTasks());
    EXPECT_EQ(changes.count(), 1);

    // The same mapping in other words, and an unreadable value that reads as
    // the default after the default: nothing new to tell.
    QString reordered = starTasks().rawValue();
    // A space after the brace changes the stored text but not the JSON it holds, so the setting
    // changes while the mapping stays equal.
    reordered.replace(QStringLiteral("{"), QStringLiteral("{ "));
    settings.setString(QStringLiteral("prefixMapping"), reordered);
    EXPECT_EQ(changes.count(), 1);
    settings.setString(QStringLiteral("prefixMapping"), QStringLiteral("broken"));
    EXPECT_EQ(context.prefixMapping(), PrefixMapping::defaults());
    EXPECT_EQ(changes.count(), 2);
    settings.setNumber(QStringLiteral("prefixMapping"), 1);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(WindowContextTest, TheVaultURLFollowsTheVault)
{
    WindowContext context(db, settings);
    QSignalSpy changes(&context, &WindowContext::vaultChanged);
    EXPECT_TRUE(context.vaultURL().isEmpty());
    const auto vault = std::make_shared<VaultManager>(dir.path(), std::make_shared<WriteEchoTracker>());
    context.setVault(vault);
    // Setting the same vault again must not signal: of the three calls only the first and the
    // clearing one count, which makes 2.
    context.setVault(vault);
    EXPECT_EQ(context.vaultURL(), QUrl::fromLocalFile(dir.path()));
    context.setVault(nullptr);
    EXPECT_TRUE(context.vaultURL().isEmpty());
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
