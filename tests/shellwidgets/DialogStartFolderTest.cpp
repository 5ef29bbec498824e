// The window's file dialogs and the settings' folder chooser open in the
// user's documents folder, then in the folder last chosen in any of them;
// never in the folder the program was started from.

#include "settings/widgets/FolderChooser.h"
#include "shell/widgets/DesktopWindowDialogs.h"
#include "themes/Theme.h"

#include "ScopedEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Looks through the application's top-level widgets, as the test is handed no pointer to the
// dialog. Hidden dialogs are passed over, so one that has closed but is not yet deleted counts as
// gone.
QFileDialog *openFileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(DialogStartFolder, DialogsOpenInTheDocumentsFolderThenInTheLastFolderChosen)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Both variables must be set before a dialog opens: Qt derives the documents folder from them,
    // and would otherwise find that of the user running the test.
    const test::ScopedEnvironment homeVariable("HOME", home.path().toUtf8());
    const test::ScopedEnvironment configHome("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    for (const char *folder : {"Documents", "Trips", "Vault"})
        ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromUtf8(folder)));
    // Canonical, because the temporary folder may be reached through a symbolic link and the start
    // folder is compared in canonical form.
    const QString canonicalHome = QDir(home.path()).canonicalPath();
    const QString working = QDir::currentPath();

    DesktopWindowDialogs dialogs(nullptr, []() -> const Theme & { return Theme::named({}); });
    std::optional<QString> saved;
    std::optional<ExportSettingsModel::ChosenFolder> folder;
    const struct {
        const char *name;
        std::function<void()> open;
        const char *startsIn;
        // What the user chooses in it, relative to the home folder.
        const char *chosen;
    } steps[] = {
        {"Save to File, first", [&] { dialogs.chooseSaveFile(QStringLiteral("Note.md"), [&](auto path) { if (path) saved = path; }); },
         "Documents", "Trips/Rome.md"},
        {"Save to File, again", [&] { dialogs.chooseSaveFile(QStringLiteral("Note.md"), [&](auto path) { if (path) saved = path; }); },
         "Trips", nullptr},
        {"the folder chooser", [&] { FolderChooser::chooseFolder(nullptr, [&](auto chosen) { if (chosen) folder = chosen; }); },
         "Trips", "Vault"},
        {"Import Note", [&] { dialogs.chooseImportFile([&](auto path) { if (path) saved = path; }); }, "Vault", nullptr},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.open();
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openFileDialog()) != nullptr; }, 10000));
        const QString start = QDir(dialog->directory()).canonicalPath();
        EXPECT_EQ(start, canonicalHome + u'/' + QString::fromUtf8(step.startsIn));
        EXPECT_NE(start, working);
        if (step.chosen) {
            dialog->selectFile(home.filePath(QString::fromUtf8(step.chosen)));
            // accept() is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as its button does
        } else {
            dialog->reject();
        }
        // The next step must not find this dialog still showing and take it for its own.
        ASSERT_TRUE(QTest::qWaitFor([] { return openFileDialog() == nullptr; }, 10000));
    }
    ASSERT_TRUE(saved);
    // The callbacks store only a path that was given, so the two cancelled dialogs leave Rome.md
    // in place.
    EXPECT_EQ(QFileInfo(*saved).fileName(), QStringLiteral("Rome.md"));
    ASSERT_TRUE(folder);
}

} // namespace
