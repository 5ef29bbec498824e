// The export settings as the user works them: picking a preset, typing and
// pressing Return, the media switch and the folder chooser.

#include "export/ExportSettingsModel.h"

#include "TempSettings.h"

#include "platform/FolderBookmark.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using Key = ExportFieldDescriptor::Key;

namespace {

// Drives the model the way the settings page would, with the two things it asks of its
// surroundings replaced: whether external media is in use, and the folder chooser. Tests then
// compare what the model shows with what the settings hold, since either could be right while the
// other is stale.
class ExportSettingsModelTest : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the model is built on *settings in the next line.
        test::TempSettingsTest::SetUp();
        model = std::make_unique<ExportSettingsModel>(*settings);
        // The flag is read through this at each call, so a test can flip externalMedia without
        // building the model anew.
        model->setExternalMediaInUse([this] { return externalMedia; });
        // Nothing is answered here: the callback is kept until answerChooser() runs, as a real
        // chooser stays open until the user decides.
        model->setFolderChooser([this](std::function<void(std::optional<ExportSettingsModel::ChosenFolder>)> answer) {
            ++choosersShown;
            pendingAnswer = std::move(answer);
        });
        ASSERT_TRUE(folders.isValid());
        // Tests compare the row's text with this path as a string. The canonical form keeps that
        // comparison true where the temporary folder is reached through a symbolic link.
        folder = QDir(folders.path()).canonicalPath();
    }
    // Empty optional when the key was never stored, an empty array when the None choice stored
    // one. The tests rely on this difference.
    std::optional<QByteArray> stored() const { return settings->dataValue(QStringLiteral("exportDestination")); }
    // Absent data is decoded as empty bytes, which fails the expectation. The default record
    // returned then lets the calling test run on to its other checks instead of dereferencing
    // nothing.
    ExportDestination storedDestination() const
    {
        const auto destination = ExportDestination::fromJson(stored().value_or(QByteArray()));
        EXPECT_TRUE(destination);
        return destination.value_or(ExportDestination());
    }
    // Plays the user's answer: a path stands for a chosen folder, std::nullopt for cancelling. It
    // needs a chooser that is still waiting, so each chooseFolder() can be answered once.
    void answerChooser(const std::optional<QString> &path)
    {
        ASSERT_TRUE(pendingAnswer);
        // The member is emptied before the call, so an answer that opened another chooser would
        // not have its new callback wiped afterwards.
        auto answer = std::exchange(pendingAnswer, nullptr);
        answer(path ? std::optional<ExportSettingsModel::ChosenFolder>({*path, FolderBookmark::bookmarkData(*path)})
                    : std::nullopt);
    }

    std::unique_ptr<ExportSettingsModel> model;
    bool externalMedia = false;
    int choosersShown = 0;
    std::function<void(std::optional<ExportSettingsModel::ChosenFolder>)> pendingAnswer;
    QTemporaryDir folders;
    QString folder;
};

} // namespace

// Follows one record through picking, typing, switching and clearing, reading the settings after
// each step.
TEST_F(ExportSettingsModelTest, PickingAPresetStoresItsWholeRecordAndNoneStoresEmptyData)
{
    model->loadDestination();
    EXPECT_FALSE(model->selectedPreset());
    // Loading with nothing stored must not create the key.
    EXPECT_FALSE(stored());

    model->setSelectedPreset(ExportPreset::obsidian);
    // Compared byte for byte, so the order of the keys and the escaped slashes count too. A value
    // that is not set, such as the vault here, has no key at all.
    EXPECT_EQ(stored(), QByteArray(R"({"id":"obsidian","displayName":"Obsidian","transport":"urlScheme",)"
                                   R"("format":"markdown","urlSchemeTemplate":"obsidian:\/\/new?name={title})"
                                   R"(&content={content}&overwrite&silent","fileExtension":"md","includeMedia":false})"));

    // Typing stores nothing until Return.
    model->setFocusedField(Key::vault);
    model->setFieldText(Key::vault, QStringLiteral("Work"));
    EXPECT_EQ(storedDestination().vault, std::nullopt);
    model->submitField();
    EXPECT_EQ(model->focusedField(), std::nullopt);
    EXPECT_EQ(storedDestination().vault, QStringLiteral("Work"));
    // The vault is worked into the template as its first parameter: "new?name=" becomes
    // "new?vault=Work&name=".
    EXPECT_EQ(storedDestination().urlSchemeTemplate,
              QStringLiteral("obsidian://new?vault=Work&name={title}&content={content}&overwrite&silent"));

    // Another preset replaces the record; coming back starts empty.
    model->setSelectedPreset(ExportPreset::bear);
    EXPECT_EQ(model->vault(), QString());
    EXPECT_EQ(storedDestination().id, QStringLiteral("bear"));
    EXPECT_TRUE(storedDestination().includeMedia);
    model->setSelectedPreset(ExportPreset::obsidian);
    EXPECT_EQ(storedDestination().vault, std::nullopt);

    model->setSelectedPreset(std::nullopt);
    // The key stays with empty data; a removed key would give std::nullopt and fail here.
    EXPECT_EQ(stored(), QByteArray());
    EXPECT_EQ(model->vault(), QString());
}

TEST_F(ExportSettingsModelTest, LoadingRebuildsTheStateFromWhatIsStoredAndWritesNothing)
{
    struct Case {
        const char *name;
        QByteArray stored;
        std::optional<ExportPreset> preset;
    };
    // The third record decodes well but its id matches no preset, so it must end up like the two
    // that hold nothing usable.
    const Case cases[] = {
        {"empty", QByteArray(), std::nullopt},
        {"undecodable", QByteArray("{\"id\":"), std::nullopt},
        {"an unknown id", R"({"id":"x","displayName":"X","transport":"urlScheme","format":"markdown",)"
                          R"("fileExtension":"md","includeMedia":true})",
         std::nullopt},
        {"drafts", R"({"id":"drafts","displayName":"Drafts","transport":"urlScheme","format":"markdown",)"
                   R"("fileExtension":"md","tags":"a, b","includeMedia":true})",
         ExportPreset::drafts},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves stale text in the field first. Without it the empty tags expected of the first
        // three cases would hold even if loading never touched them.
        model->setFieldText(Key::tags, QStringLiteral("typed"));
        settings->setData(QStringLiteral("exportDestination"), c.stored);
        model->loadDestination();
        EXPECT_EQ(model->selectedPreset(), c.preset);
        EXPECT_EQ(model->tags(), c.preset ? QStringLiteral("a, b") : QString());
        // The unknown record says includeMedia is true, yet the model shows false: none of its
        // values are taken over without a preset. For drafts the same true is shown.
        EXPECT_EQ(model->includeMedia(), c.preset.has_value());
        // Even bytes that could not be decoded stay as they were.
        EXPECT_EQ(stored(), c.stored);
    }
}

TEST_F(ExportSettingsModelTest, TheChosenFolderIsStoredAndOutlivesOtherPresets)
{
    model->loadDestination();
    model->setSelectedPreset(ExportPreset::customFolder);
    EXPECT_TRUE(model->showsFolderRow());
    EXPECT_EQ(model->folderRowText(), QStringLiteral("No folder selected"));

    model->chooseFolder();
    answerChooser(std::nullopt); // cancelled
    EXPECT_EQ(storedDestination().folderBookmark, std::nullopt);
    model->chooseFolder();
    answerChooser(folder);
    // The cancelled chooser counts as well: one cancelled and one answered make two.
    EXPECT_EQ(choosersShown, 2);
    EXPECT_EQ(model->folderRowText(), folder);
    const ExportDestination chosen = storedDestination();
    EXPECT_EQ(chosen.transport, QStringLiteral("folder"));
    // A record with the folder transport has no URL to open, so the template is absent and not
    // just empty.
    EXPECT_EQ(chosen.urlSchemeTemplate, std::nullopt);
    EXPECT_EQ(chosen.folderBookmark, FolderBookmark::bookmarkData(folder));

    model->setSelectedPreset(ExportPreset::obsidian);
    model->setSelectedPreset(ExportPreset::customFolder);
    // Coming back to the preset puts the bookmark into the record again, but the row does not show
    // its path yet. The loadDestination() below resolves the bookmark and fills the row.
    EXPECT_EQ(model->folderRowText(), QStringLiteral("No folder selected"));
    EXPECT_EQ(storedDestination().folderBookmark, FolderBookmark::bookmarkData(folder));
    model->loadDestination();
    EXPECT_EQ(model->folderRowText(), folder);

    // A folder that is gone shows no path, while the record keeps it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    model->loadDestination();
    EXPECT_EQ(model->resolvedPath(), std::nullopt);
    EXPECT_EQ(storedDestination().folderBookmark, chosen.folderBookmark);

    // Without a preset the chooser is not even shown.
    model->setSelectedPreset(std::nullopt);
    model->chooseFolder();
    EXPECT_EQ(choosersShown, 2);
}

// Covers three kinds of preset: one with a switch, one with a fixed remark, and those whose hint
// depends on where media is stored.
TEST_F(ExportSettingsModelTest, TheMediaPartDependsOnThePreset)
{
    model->loadDestination();
    model->setSelectedPreset(ExportPreset::iaWriter);
    EXPECT_TRUE(model->showsIncludeMediaSwitch());
    // With the switch still off there is nothing to explain; the hint appears once media is
    // included.
    EXPECT_FALSE(model->mediaHint());
    model->setIncludeMedia(true);
    EXPECT_TRUE(storedDestination().includeMedia);
    ASSERT_TRUE(model->mediaHint());
    EXPECT_FALSE(model->mediaHint()->isWarning);
    EXPECT_TRUE(model->mediaHint()->text.startsWith(QLatin1String("Set your media storage folder")));

    model->setSelectedPreset(ExportPreset::bear);
    EXPECT_FALSE(model->showsIncludeMediaSwitch());
    ASSERT_TRUE(model->mediaHint());
    EXPECT_EQ(model->mediaHint()->text,
              QStringLiteral("Images are sent individually to Bear in document order. Images over 3 MB are skipped."));

    for (const ExportPreset preset : {ExportPreset::obsidian, ExportPreset::drafts, ExportPreset::antinote,
                                      ExportPreset::customFolder}) {
        SCOPED_TRACE(preset.rawValue().toStdString());
        model->setSelectedPreset(preset);
        // The pass before left the flag true, which would hide the hint this preset has to show
        // first.
        externalMedia = false;
        ASSERT_TRUE(model->mediaHint());
        EXPECT_TRUE(model->mediaHint()->isWarning);
        EXPECT_EQ(model->mediaHint()->symbol, QStringLiteral("exclamationmark.triangle.fill"));
        EXPECT_EQ(model->mediaHint()->text, QStringLiteral("Media files stored internally are not accessible to ")
                                                + preset.displayName()
                                                + QStringLiteral(". Choose an external media folder in Media Storage "
                                                                 "above to include media in exports."));
        // Nothing tells the model of this change. The hint disappears because mediaHint() asks the
        // callback again.
        externalMedia = true;
        EXPECT_FALSE(model->mediaHint());
    }
}
