/*
 * Drives the data settings panel as a user would, by clicks, keys and answers to alerts, and
 * checks what arrives in the settings, in the folders on disk and in the labels. The fixture makes
 * the settings' companions (theme manager, database, job runner), and makePanel wires a panel to
 * them with the folder dialog replaced by a function. A test names the next folder with choose(),
 * clicks a button, which starts a job on the shared runner, looks at the busy state, and then
 * calls waitForIdle() before it reads the result. News of a changed folder travels through the
 * shared StorageFolderEvents object, which the tests spy on. The last test leaves the panel aside
 * and draws a path row to look for coloured pixels.
 */
#include "settings/widgets/DataSettingsPanel.h"
#include "settings/widgets/FolderPathRow.h"
#include "settings/widgets/JobProgressRow.h"
#include "settings/widgets/MediaStorageSettingsSection.h"
#include "settings/widgets/SettingsResetButton.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/VaultSettingsSection.h"

#include "ColourEmojiFont.h"
#include "FixedAppearance.h"
#include "PixelSearch.h"
#include "TempSettings.h"

#include "media/MediaLibrary.h"
#include "platform/ApplicationAppearance.h"
#include "platform/DesktopAppearance.h"
#include "platform/FolderBookmark.h"
#include "platform/MediaStorageConfiguration.h"
#include "settings/FolderJobRunner.h"
#include "settings/StorageFolderEvents.h"
#include "settings/widgets/ExportSettingsSection.h"
#include "storage/AppDatabase.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace tessaly;

namespace {

class DataSettingsPanelTest : public test::TempSettingsTest {
protected:
    // The base class has to run first, because the lines after it already use settings and dir.
    void SetUp() override
    {
        TempSettingsTest::SetUp();
        themes = std::make_unique<ThemeManager>(*settings, desktop, application);
        database = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")));
        setActiveExternalMediaURL({});
    }
    // The external media URL is cleared at both ends of a test, since two tests point it at a
    // folder under their own dir and the next test must start without it.
    void TearDown() override { setActiveExternalMediaURL({}); }

    // Anything the panel should find stored when it opens must be written before this call. The
    // fixture keeps ownership of the panel, so the returned pointer is for use and not for
    // deletion, and a second call would destroy the first panel.
    DataSettingsPanel *makePanel()
    {
        panel = std::make_unique<DataSettingsPanel>(*settings, *themes, runner);
        // This stands in for the folder dialog and answers at once, inside the click. It reads
        // nextFolder at that moment, so choose() has to come before the click.
        panel->setFolderChooser([this](auto done) {
            // canonicalPath() gives an empty string for a folder that does not exist, which is why
            // choose() creates the folder first.
            const QString path = QDir(dir.filePath(nextFolder)).canonicalPath();
            done(ExportSettingsModel::ChosenFolder{path, FolderBookmark::bookmarkData(path)});
        });
        // The database is handed over as a function that returns a reference, so it stays owned by
        // the fixture.
        panel->model().vault().setDatabase([this]() -> AppDatabase & { return *database; });
        // The internal media folder lies under dir, so the copying and clearing jobs work on files
        // that belong to the test.
        panel->model().media().setInternalFolder([this] { return dir.filePath(QStringLiteral("internal")); });
        panel->resize(560, 900);
        panel->show();
        // Qt gives the keyboard focus to a widget only in the active window, and the tests depend
        // on setFocus(), hasFocus() and the commit on losing the focus.
        QApplication::setActiveWindow(panel.get());
        return panel.get();
    }
    // Creates the folder, makes it the chooser's next answer and returns its canonical path. That
    // is the form the chooser passes on too, so the result can be compared directly with what a
    // path row shows, even where dir is reached through a symbolic link.
    QString choose(const QString &relative)
    {
        nextFolder = relative;
        QDir().mkpath(dir.filePath(relative));
        return QDir(dir.filePath(relative)).canonicalPath();
    }
    // Clicks the button of the open alert that bears the text.
    static void answerBox(QMessageBox *box, const QString &text)
    {
        // A failed assertion here leaves this helper but not the test that called it.
        ASSERT_TRUE(box);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text) {
                // The click closes the alert, so the loop returns at once and does not touch the
                // box or its buttons again.
                button->click();
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }

    // The desktop and the application are declared before the theme manager that is built on them,
    // so they are destroyed after it.
    test::FixedDesktop desktop;
    test::IgnoredApplication application;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<AppDatabase> database;
    FolderJobRunner runner;
    QString nextFolder;
    // Declared last and therefore destroyed first, while the runner, the database and the themes
    // it was given still exist.
    std::unique_ptr<DataSettingsPanel> panel;
};

TEST_F(DataSettingsPanelTest, ClipboardAndTimeToLiveWriteOnlyOnTheUsersAction)
{
    // Stored before the panel is made, so the picker meets a value it has no entry for while
    // loading.
    settings->setString(QStringLiteral("copyFormat"), QStringLiteral("html"));
    DataSettingsPanel *p = makePanel();
    // The five sections in order, the export destination last.
    auto *layout = qobject_cast<QVBoxLayout *>(p->layout());
    ASSERT_EQ(layout->count(), 5);
    EXPECT_EQ(layout->itemAt(2)->widget(), p->vaultSection());
    EXPECT_EQ(layout->itemAt(3)->widget(), p->mediaSection());
    EXPECT_EQ(layout->itemAt(4)->widget(), p->exportSection());

    // An unknown stored value shows no selection and stays.
    EXPECT_EQ(p->copyFormatPicker()->currentIndex(), -1);
    EXPECT_EQ(p->copyFormatPicker()->count(), 3);
    EXPECT_EQ(settings->stringValue(QStringLiteral("copyFormat")), QStringLiteral("html"));
    p->copyFormatPicker()->setFocus();
    // From no selection (-1), the Down key lands on the first entry. This is the first action by
    // the user, and so the first moment at which "html" may be replaced.
    QTest::keyClick(p->copyFormatPicker(), Qt::Key_Down);
    EXPECT_EQ(settings->stringValue(QStringLiteral("copyFormat")), QStringLiteral("plain"));
    EXPECT_EQ(p->copyFormatPicker()->currentText(), QStringLiteral("Plain Text"));

    EXPECT_FALSE(p->ttlRow()->isVisible());
    // The click lands in the corner of the row, at (5, 5), and counts as a click on the switch.
    QTest::mouseClick(p->ttlToggle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(settings->boolValue(QStringLiteral("defaultTTLEnabled")), std::optional<bool>(true));
    ASSERT_TRUE(p->ttlRow()->isVisible());
    // The 30 is a default that is shown without being stored: turning the switch on writes the
    // flag and leaves the day count absent.
    EXPECT_EQ(p->ttlField()->text(), QStringLiteral("30"));
    EXPECT_FALSE(settings->contains(QStringLiteral("defaultTTLDays")));

    // Return holds the count to 1 to 365, so "0" becomes 1 and "500" becomes 365. Losing the focus
    // stores the number as typed, so the last row keeps 500. That row must stay last, because the
    // checks after the loop start from 500.
    const struct {
        const char *typed;
        bool byReturn;
        double stored;
        const char *shown;
    } rows[] = {{"0", true, 1, "1"}, {"500", true, 365, "365"}, {"45", true, 45, "45"}, {"500", false, 500, "500"}};
    for (const auto &row : rows) {
        p->ttlField()->setFocus();
        // With the old text selected, the typed digits replace the count left by the previous row
        // instead of being added to it.
        p->ttlField()->selectAll();
        QTest::keyClicks(p->ttlField(), QString::fromUtf8(row.typed));
        if (row.byReturn)
            QTest::keyClick(p->ttlField(), Qt::Key_Return);
        else
            p->copyFormatPicker()->setFocus();
        EXPECT_EQ(settings->numberValue(QStringLiteral("defaultTTLDays")), std::optional<double>(row.stored)) << row.typed;
        EXPECT_EQ(p->ttlField()->text(), QString::fromUtf8(row.shown)) << row.typed;
        // For the rows ended by Return, this shows that the field gives up the focus by itself.
        EXPECT_FALSE(p->ttlField()->hasFocus()) << row.typed;
    }
    // An empty field stores nothing and shows the stored count again.
    p->ttlField()->setFocus();
    p->ttlField()->clear();
    QTest::keyClick(p->ttlField(), Qt::Key_Return);
    EXPECT_EQ(settings->numberValue(QStringLiteral("defaultTTLDays")), std::optional<double>(500));
    EXPECT_EQ(p->ttlField()->text(), QStringLiteral("500"));

    // The step starts from the stored 500 and its result is held to the upper limit, so stepping
    // up gives 365. The step down then gives 364.
    QTest::mouseClick(p->stepUpButton(), Qt::LeftButton);
    EXPECT_EQ(settings->numberValue(QStringLiteral("defaultTTLDays")), std::optional<double>(365));
    QTest::mouseClick(p->stepDownButton(), Qt::LeftButton);
    EXPECT_EQ(settings->numberValue(QStringLiteral("defaultTTLDays")), std::optional<double>(364));

    // Switching off hides the row but keeps the count, so 364 is still there for the next time it
    // is switched on.
    QTest::mouseClick(p->ttlToggle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(p->ttlRow()->isVisible());
    EXPECT_EQ(settings->numberValue(QStringLiteral("defaultTTLDays")), std::optional<double>(364));
}

TEST_F(DataSettingsPanelTest, VaultSectionChoosesMigratesAndDisconnectsAfterAsking)
{
    Note note(QStringLiteral("Plan"));
    note.rawText = QStringLiteral("text");
    database->saveNote(note);
    // The events object is shared, so the spy is made before the panel acts. It counts 1 after the
    // migration, is not raised by a cancelled alert, and counts 2 after the disconnection.
    QSignalSpy told(&StorageFolderEvents::shared(), &StorageFolderEvents::vaultChanged);
    DataSettingsPanel *p = makePanel();
    VaultSettingsSection *vault = p->vaultSection();
    EXPECT_TRUE(vault->noteLabel()->isVisible());
    EXPECT_FALSE(vault->progressRow()->isVisible());
    EXPECT_FALSE(vault->resultLabel()->isVisible());

    const QString folder = choose(QStringLiteral("Vault"));
    // The chooser answers within the click, so the migration has been started when the next lines
    // look at the busy state. Those checks must stay ahead of waitForIdle(), after which the
    // progress row is hidden again.
    QTest::mouseClick(vault->chooseButton(), Qt::LeftButton);
    EXPECT_TRUE(vault->progressRow()->isVisible());
    EXPECT_EQ(vault->progressRow()->label()->text(), QStringLiteral("Migrating notes to vault..."));
    EXPECT_FALSE(vault->chooseButton()->isEnabled());
    // The media jobs wait for the migration too.
    EXPECT_FALSE(p->mediaSection()->chooseButton()->isEnabled());
    runner.waitForIdle();
    EXPECT_FALSE(vault->progressRow()->isVisible());
    EXPECT_TRUE(vault->pathRow()->isVisible());
    EXPECT_EQ(vault->pathRow()->path(), folder);
    // The one note saved at the start accounts for the 1, and no media file was put in place.
    EXPECT_EQ(vault->resultLabel()->text(), QStringLiteral("Migrated 1 notes, 0 media files."));
    EXPECT_EQ(told.count(), 1);

    QTest::mouseClick(vault->disconnectButton(), Qt::LeftButton);
    // The click returns while the alert is still open, which lets the test read its texts and
    // press its buttons.
    QMessageBox *box = vault->openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Disconnect Vault?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Notes will revert to local-only storage. Files in the vault folder are kept."));
    answerBox(box, QStringLiteral("Cancel"));
    EXPECT_TRUE(settings->contains(QStringLiteral("vaultBookmarkData")));
    QTest::mouseClick(vault->disconnectButton(), Qt::LeftButton);
    // The alert is fetched anew, because the earlier pointer belongs to the box that Cancel
    // closed.
    answerBox(vault->openBox(), QStringLiteral("Disconnect"));
    EXPECT_FALSE(settings->contains(QStringLiteral("vaultBookmarkData")));
    EXPECT_TRUE(vault->chooseButton()->isVisible());
    EXPECT_FALSE(vault->resultLabel()->isVisible());
    EXPECT_EQ(told.count(), 2);
}

TEST_F(DataSettingsPanelTest, FailedMigrationItemsAreAskedAboutAndEscapeCancels)
{
    Note note(QStringLiteral("Plan"));
    note.rawText = QStringLiteral("mine");
    database->saveNote(note);
    const QString folder = choose(QStringLiteral("Vault"));
    // This is the file the note titled Plan would be written to. Because it already holds
    // something else, the migration reports a failure for the note.
    QFile other(folder + QStringLiteral("/Plan.tessaly"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<b>another</b> machine's plan");
    // Closing the file flushes its content to disk before the job can come across it.
    other.close();
    DataSettingsPanel *p = makePanel();
    QTest::mouseClick(p->vaultSection()->chooseButton(), Qt::LeftButton);
    runner.waitForIdle();
    QMessageBox *box = p->vaultSection()->openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->detailedText().startsWith(QStringLiteral("Failed to write note 'Plan'")));
    // The folder is not stored while the question is open, so cancelling has nothing to undo.
    EXPECT_FALSE(settings->contains(QStringLiteral("vaultBookmarkData")));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(p->vaultSection()->resultLabel()->text(), QStringLiteral("Vault not connected: 1 errors."));
    EXPECT_FALSE(settings->contains(QStringLiteral("vaultBookmarkData")));
    EXPECT_TRUE(p->vaultSection()->chooseButton()->isVisible());
}

TEST_F(DataSettingsPanelTest, MediaSectionRunsItsJobsAndConfirmsClearingInPlace)
{
    // One file in the internal folder gives the later messages their numbers: 1 copied, 0 already
    // present, and 1 cleared at the end.
    QDir().mkpath(dir.filePath(QStringLiteral("internal")));
    QFile file(dir.filePath(QStringLiteral("internal/a.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a");
    file.close();
    QSignalSpy told(&StorageFolderEvents::shared(), &StorageFolderEvents::mediaStorageChanged);
    DataSettingsPanel *p = makePanel();
    MediaStorageSettingsSection *media = p->mediaSection();
    EXPECT_EQ(media->noteLabel()->text(), QStringLiteral("Media is stored internally in Tessaly's data folder."));
    EXPECT_EQ(media->chooseButton()->text(), QStringLiteral("Choose External Folder…"));

    const QString folder = choose(QStringLiteral("External"));
    QTest::mouseClick(media->chooseButton(), Qt::LeftButton);
    EXPECT_TRUE(media->progressRow()->isVisible());
    EXPECT_EQ(media->progressRow()->label()->text(), QStringLiteral("Syncing media files…"));
    runner.waitForIdle();
    EXPECT_EQ(media->resultLabel()->text(), QStringLiteral("Synced — copied 1 media files. 0 already present."));
    EXPECT_EQ(media->pathRow()->path(), folder);
    EXPECT_TRUE(media->useInternalButton()->isVisible());
    EXPECT_EQ(told.count(), 1);
    // The window would now use the folder.
    setActiveExternalMediaURL(QUrl::fromLocalFile(folder));

    // The confirmation takes the place of the button inside the section, so no alert has to be
    // answered here.
    QTest::mouseClick(media->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(media->clearButton()->isVisible());
    ASSERT_TRUE(media->confirmButton()->isVisible());
    // It fades in over 0.15 s.
    EXPECT_LT(media->confirmOpacity(), 0.5);
    // The 10 seconds are an upper bound for a slow machine. The wait ends as soon as the fade has
    // reached its end value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return media->confirmOpacity() == 1.0; }, 10000));
    // While another job runs "Are you sure?" waits.
    choose(QStringLiteral("Other"));
    // Choosing a second folder starts another job while the confirmation is already on screen. The
    // confirmation has to be disabled during it and usable again afterwards.
    QTest::mouseClick(media->changeButton(), Qt::LeftButton);
    EXPECT_FALSE(media->confirmButton()->isEnabled());
    runner.waitForIdle();
    EXPECT_TRUE(media->confirmButton()->isEnabled());
    QTest::mouseClick(media->confirmButton(), Qt::LeftButton);
    runner.waitForIdle();
    EXPECT_EQ(media->resultLabel()->text(), QStringLiteral("Cleared 1 media files from internal storage."));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("internal/a.png"))));
    EXPECT_EQ(told.count(), 2); // the change, not the clear
}

TEST_F(DataSettingsPanelTest, ResetButtonShowsItsLabelVerbatimAndFadesOnHover)
{
    SettingsResetButton button(QStringLiteral("Reset & Clear"), themes->currentTheme());
    EXPECT_EQ(button.label(), QStringLiteral("Reset & Clear"));
    // Qt reads a single & in a button's text as the mark of a shortcut letter, so the button
    // doubles it. "Reset & Clear" becomes "Reset && Clear", which is drawn as one &, while label()
    // and the accessible name keep the plain form.
    EXPECT_EQ(button.text(), QStringLiteral("Reset && Clear"));
    EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Reset & Clear"));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    button.show();
    EXPECT_DOUBLE_EQ(button.fillOpacity(), 0.08);
    QEvent enter(QEvent::HoverEnter);
    // The event is sent straight to the button, so the result does not hang on where the real
    // pointer is.
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    // A fade, not a jump.
    EXPECT_LT(button.fillOpacity(), 0.1);
    // The opacity goes from 0.08 at rest to 0.1 under the pointer. The small tolerance allows for
    // rounding in the floating-point steps between them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(button.fillOpacity() - 0.1) < 1e-9; }, 10000));
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(button.fillOpacity() - 0.08) < 1e-9; }, 10000));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The export section's warning that media kept internally cannot reach the
// export target follows the media folder at once: gone when an external
// folder is chosen, back when the media return to internal storage, each
// time as soon as the windows take the new folder up, without the settings
// being opened again.
TEST_F(DataSettingsPanelTest, TheExportMediaWarningFollowsTheMediaFolderAtOnce)
{
    const QString folder = choose(QStringLiteral("External"));
    // What every window does with the news: it uses the folder stored.
    const QMetaObject::Connection windows = QObject::connect(
        &StorageFolderEvents::shared(), &StorageFolderEvents::mediaStorageChanged, [&] {
            // Whether the key is present tells the two states apart. The path can be fixed, since
            // this test chooses just one external folder.
            setActiveExternalMediaURL(settings->contains(MediaStorageConfiguration::settingsKey)
                                          ? QUrl::fromLocalFile(folder)
                                          : QUrl());
        });
    DataSettingsPanel *p = makePanel();
    ExportSettingsSection *exports = p->exportSection();
    const int obsidian = exports->picker()->findText(QStringLiteral("Obsidian"));
    // The comparison rules out both -1, for an entry that was not found, and 0, the first entry.
    ASSERT_GT(obsidian, 0);
    exports->picker()->setCurrentIndex(obsidian);
    QLabel *hint = exports->hintLabel();
    ASSERT_TRUE(hint->isVisible());
    ASSERT_TRUE(hint->text().startsWith(QStringLiteral("Media files stored internally are not accessible")));

    // The order matters: the button for internal storage is on screen only after an external
    // folder has been chosen, and the loop asserts that a button is visible before clicking it.
    const struct {
        const char *step;
        QPushButton *button;
        bool warned;
    } steps[] = {
        {"external folder chosen", p->mediaSection()->chooseButton(), false},
        {"back to internal storage", p->mediaSection()->useInternalButton(), true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        ASSERT_TRUE(step.button->isVisible());
        QTest::mouseClick(step.button, Qt::LeftButton);
        runner.waitForIdle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return hint->isVisible() == step.warned; }, 10000));
    }
    // The function captures locals of this test by reference, while the events object is shared
    // and lives on. Left connected, it would be called later with references to variables that are
    // gone.
    QObject::disconnect(windows);
}

} // namespace

// A folder's name is the user's: drawn as a title is, its emoji in colour
// (a red heart, not a text font's black one), and, too long for the row,
// shortened in its middle so that the folder's own name stays.
TEST_F(DataSettingsPanelTest, FolderPathRowDrawsTheNameInColourAndKeepsItsEnd)
{
    // The font object has to exist before the row is drawn and is kept until the end of the test.
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    FolderPathRow row(themes->currentTheme());
    row.setPath(QStringLiteral("/home/someone/Documents/Notes \u2764\uFE0F"));
    row.resize(400, row.sizeHint().height());
    EXPECT_GT(test::colouredPixels(row.grab().toImage()), 20);
    // The 200 letters are far too wide for a 400 pixel row, so the path must be shortened. The
    // heart stands at the very end, and its coloured pixels are found only if the shortening
    // spared that end.
    row.setPath(QStringLiteral("/home/someone/") + QString(200, QLatin1Char('x')) + QStringLiteral("/Notes \u2764\uFE0F"));
    EXPECT_GT(test::colouredPixels(row.grab().toImage()), 20);
}
