/*
 * Checks the one-time conversion of an old Boolean setting into a list of disabled prefixes and a
 * button setting. Each case writes a settings file, runs the migration through Settings and reads
 * the file back from disk. A run that converts returns true and stores a marker; later runs see
 * the marker, return false and change nothing.
 */
#include "shell/FeatureSetMigration.h"

#include "platform/Settings.h"

#include "TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::readAll;
using tessaly::test::writeFile;

namespace {

// The list is stored as JSON text inside a string, not as a JSON array. Comparisons are therefore
// by character, and the sorted order and lack of spaces matter.
const QString advanced =
    R"(["code","comment","find","hardBreak","loopingTimer","math","move","numbered","stock","table","timer"])";
const QString done = "migratedFeatureSetV2";
const QString locked = "featureSetLocked";
const QString disabled = "disabledPrefixes";
const QString lockButton = "showLockButton";

// Comparing parsed objects leaves the order of keys and the layout of the file out of the result.
QJsonObject stored(const QString &path) { return QJsonDocument::fromJson(readAll(path)).object(); }

TEST(FeatureSetMigrationTest, ConvertsTheOldSwitchOnce)
{
    // The old switch is gone from every result. Only a stored false leaves the list alone and
    // hides the button, unless a button setting exists already. Otherwise the lists are merged,
    // sorted and freed of duplicates: ["task","code"] plus the eleven advanced prefixes gives
    // twelve, because "code" is in both.
    const struct {
        const char *name;
        QJsonObject before;
        QJsonObject after;
    } cases[] = {
        {"nothing stored", {}, {{disabled, advanced}, {done, true}}},
        {"unlocked", {{locked, false}}, {{lockButton, false}, {done, true}}},
        {"unlocked keeps its list and the user's button",
         {{locked, false}, {lockButton, true}, {disabled, R"(["task"])"}},
         {{lockButton, true}, {disabled, R"(["task"])"}, {done, true}}},
        {"a button setting of another type is still a setting",
         {{locked, false}, {lockButton, "yes"}},
         {{lockButton, "yes"}, {done, true}}},
        {"locked merges and leaves the button",
         {{locked, true}, {disabled, R"(["task","code"])"}},
         {{disabled,
           R"(["code","comment","find","hardBreak","loopingTimer","math","move","numbered","stock","table","task","timer"])"},
          {done, true}}},
        // Only a Boolean false counts as unlocked.
        {"text false",
         {{locked, "false"}, {disabled, R"(["x/y","code"])"}},
         {{disabled,
           R"(["code","comment","find","hardBreak","loopingTimer","math","move","numbered","stock","table","timer","x\/y"])"},
          {done, true}}},
        {"number zero", {{locked, 0}, {lockButton, false}}, {{lockButton, false}, {disabled, advanced}, {done, true}}},
        // Unreadable lists count as empty.
        {"list not JSON", {{disabled, "task"}}, {{disabled, advanced}, {done, true}}},
        {"list with a number", {{disabled, R"(["task",3])"}}, {{disabled, advanced}, {done, true}}},
        {"list of another type", {{disabled, 5}}, {{disabled, advanced}, {done, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        writeFile(path, QJsonDocument(c.before).toJson());
        Settings settings(path);
        EXPECT_TRUE(FeatureSetMigration::run(settings));
        EXPECT_EQ(stored(path), c.after);
        // The marker stops every later run.
        EXPECT_FALSE(FeatureSetMigration::run(settings));
        EXPECT_EQ(stored(path), c.after);
    }
}

TEST(FeatureSetMigrationTest, AnyMarkerMeansDone)
{
    // The marker counts by being present, whatever its value: false and 0 stop the migration too.
    // The bytes are compared, so the file may not even be reformatted.
    for (const QByteArray marker : {"false", "true", "\"no\"", "0"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        const QByteArray before = R"({"migratedFeatureSetV2": )" + marker + R"(, "featureSetLocked": true})";
        writeFile(path, before);
        Settings settings(path);
        EXPECT_FALSE(FeatureSetMigration::run(settings));
        EXPECT_EQ(readAll(path), before);
    }
}

} // namespace
