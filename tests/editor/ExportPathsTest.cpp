/*
 * Checks that export paths recorded through EditorViewModel are read back by ExportPaths from the
 * same settings entry, keyed by an integer id. The single test runs in order on one Settings
 * object: it records paths, compares the stored JSON, then overwrites that JSON with damaged text
 * and records again.
 */
#include "editor/EditorViewModel.h"
#include "editor/ExportPaths.h"

#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

TEST(ExportPaths, RecordedPathsAreSharedAndBadEntriesSkippedOneByOne)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    EXPECT_EQ(ExportPaths::path(settings, 42), std::nullopt);

    EditorViewModel::recordExportPath(settings, 42, QUrl::fromLocalFile(QStringLiteral("/home/u/Plan.md")));
    EditorViewModel::recordExportPath(settings, 7, QUrl::fromLocalFile(QStringLiteral("/home/u/a/b.txt")));
    // Recording id 42 a second time replaces its first path.
    EditorViewModel::recordExportPath(settings, 42, QUrl::fromLocalFile(QStringLiteral("/home/u/Plan 2.md")));
    EXPECT_EQ(ExportPaths::path(settings, 42), QStringLiteral("/home/u/Plan 2.md"));
    EXPECT_EQ(ExportPaths::path(settings, 7), QStringLiteral("/home/u/a/b.txt"));
    // The ids become string keys, with 42 before 7, and each slash is stored as \/.
    EXPECT_EQ(settings.stringValue(QStringLiteral("exportPaths")),
              QStringLiteral(R"({"42":"\/home\/u\/Plan 2.md","7":"\/home\/u\/a\/b.txt"})"));

    // One entry that holds no path neither hides nor wipes the others.
    settings.setString(QStringLiteral("exportPaths"), QStringLiteral(R"({"1":5,"2":"/x/two.md","3":null})"));
    EXPECT_EQ(ExportPaths::path(settings, 1), std::nullopt);
    EXPECT_EQ(ExportPaths::path(settings, 2), QStringLiteral("/x/two.md"));
    EditorViewModel::recordExportPath(settings, 4, QUrl::fromLocalFile(QStringLiteral("/x/four.md")));
    EXPECT_EQ(ExportPaths::path(settings, 2), QStringLiteral("/x/two.md"));
    EXPECT_EQ(ExportPaths::path(settings, 4), QStringLiteral("/x/four.md"));

    // Text that is no object at all starts a new memory.
    settings.setString(QStringLiteral("exportPaths"), QStringLiteral("[oops"));
    // Id 2 had a path just before, so this shows that a lookup reads the current setting rather
    // than an earlier result.
    EXPECT_EQ(ExportPaths::path(settings, 2), std::nullopt);
    EditorViewModel::recordExportPath(settings, 2, QUrl::fromLocalFile(QStringLiteral("/y.md")));
    EXPECT_EQ(ExportPaths::path(settings, 2), QStringLiteral("/y.md"));
}
