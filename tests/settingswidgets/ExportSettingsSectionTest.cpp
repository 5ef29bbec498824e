// The export settings section: what it shows for each preset and how the
// user's picks and typing reach the stored destination.

#include "settings/widgets/ExportSettingsSection.h"

#include "TempSettings.h"

#include "settings/widgets/SettingsToggle.h"
#include "themes/Theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Shows one section over the settings of the base class and gives the tests two views of it:
// stored() for what was saved, and fieldNames() for what is on screen.
class ExportSettingsSectionTest : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        test::TempSettingsTest::SetUp();
        section = std::make_unique<ExportSettingsSection>(*settings, Theme::named(QStringLiteral("system-light")));
        // A fixed "no external folder" keeps the media hint independent of any folder in use
        // elsewhere. With it, switching the media on must bring up the hint.
        section->model().setExternalMediaInUse([] { return false; });
        section->resize(480, 300);
        section->show();
    }
    // Reads the destination back through its JSON form. A missing or unreadable value gives a
    // default ExportDestination, so a test can compare single fields without checking first
    // whether anything was saved.
    ExportDestination stored() const
    {
        return ExportDestination::fromJson(settings->dataValue(QStringLiteral("exportDestination")).value_or(QByteArray()))
            .value_or(ExportDestination());
    }
    // Each field as "label|placeholder", where the label is the one shown
    // before the field, on its line (or "-" when none is), and the field's
    // accessible name is checked to be the same.
    QStringList fieldNames() const
    {
        // A newly picked preset changes which fields are shown, and the positions read below are
        // right only after the layout has run.
        QCoreApplication::processEvents();
        QStringList names;
        for (QLineEdit *edit : section->fieldEdits()) {
            QString shown = QStringLiteral("-");
            for (const QLabel *label : section->findChildren<QLabel *>()) {
                if (label->buddy() != edit || !label->isVisible())
                    continue;
                // Both rectangles are brought into the section's coordinates, since a label and
                // its field need not share a parent.
                const QRect field(edit->mapTo(section.get(), QPoint()), edit->size());
                const QRect text(label->mapTo(section.get(), QPoint()), label->size());
                // A label counts if it ends to the left of the field and their middles are at most
                // 1 pixel apart in height, which leaves room for rounding.
                if (text.right() < field.left() && std::abs(text.center().y() - field.center().y()) <= 1)
                    shown = label->text();
            }
            EXPECT_EQ(edit->accessibleName(), shown);
            names.push_back(shown + u'|' + edit->placeholderText());
            // The fields line up in one column.
            EXPECT_EQ(edit->mapTo(section.get(), QPoint()).x(),
                      section->fieldEdits().front()->mapTo(section.get(), QPoint()).x());
        }
        return names;
    }

    std::unique_ptr<ExportSettingsSection> section;
};

} // namespace

TEST_F(ExportSettingsSectionTest, ThePickerShowsThePresetsAndEachPresetItsOwnParts)
{
    QComboBox *picker = section->picker();
    ASSERT_EQ(picker->count(), 7);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("None (clipboard only)"));
    EXPECT_EQ(picker->itemText(2), QStringLiteral("iA Writer"));
    EXPECT_TRUE(fieldNames().isEmpty());
    EXPECT_FALSE(section->chooseButton()->isVisible());

    struct Case {
        int index;
        QStringList fields;
        bool folderRow;
        bool mediaSwitch;
        bool hint;
    };
    // The first case reads: preset 1 shows the fields Vault and Folder, no folder button, no media
    // switch, but a hint. Going back to 0 at the end checks that the parts of earlier presets
    // disappear again.
    const Case cases[] = {
        {1, {"Vault|Vault name (default: last opened)", "Folder|Folder path (e.g. Notes/Inbox)"}, false, false, true},
        {2, {"Path|Library path (e.g. /Locations/iCloud)"}, false, true, false},
        {3, {"Tags|Tags, comma-separated (e.g. work, notes)"}, false, false, true},
        {5, {}, false, false, true},
        {6, {}, true, false, true},
        {0, {}, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        picker->setCurrentIndex(c.index);
        EXPECT_EQ(fieldNames(), c.fields);
        EXPECT_EQ(section->chooseButton()->isVisible(), c.folderRow);
        EXPECT_EQ(section->mediaSwitch()->isVisible(), c.mediaSwitch);
        EXPECT_EQ(section->hintLabel()->isVisible(), c.hint);
    }
    // After the return to "None" the key holds an empty value; it is not absent.
    EXPECT_EQ(settings->dataValue(QStringLiteral("exportDestination")), QByteArray());
}

TEST_F(ExportSettingsSectionTest, ReturnInAFieldStoresItAndTheSwitchStoresAtOnce)
{
    section->picker()->setCurrentIndex(1);
    ASSERT_EQ(section->fieldEdits().size(), 2);
    QLineEdit *vault = section->fieldEdits().front();
    vault->setFocus();
    // The & is chosen because it separates parameters in a URL. Stored as R%26D in the template,
    // it stays part of the vault's name.
    QTest::keyClicks(vault, QStringLiteral("R&D"));
    // Typing alone saves nothing; the text is stored by the Return key that follows.
    EXPECT_EQ(stored().vault, std::nullopt);
    QTest::keyClick(vault, Qt::Key_Return);
    EXPECT_EQ(stored().vault, QStringLiteral("R&D"));
    EXPECT_EQ(stored().urlSchemeTemplate,
              QStringLiteral("obsidian://new?vault=R%26D&name={title}&content={content}&overwrite&silent"));
    EXPECT_FALSE(vault->hasFocus());

    section->picker()->setCurrentIndex(2);
    QTest::mouseClick(section->mediaSwitch(), Qt::LeftButton);
    // Unlike a field, the switch needs no Return: one click is enough to store its state.
    EXPECT_TRUE(stored().includeMedia);
    EXPECT_TRUE(section->hintLabel()->isVisible());
    EXPECT_TRUE(section->hintLabel()->text().startsWith(QLatin1String("Set your media storage folder")));

    // Shown again, the section starts from what is stored.
    section->hide();
    // Showing the section reads the stored destination again, so preset 2 and its switch come back
    // as they were left.
    section->show();
    EXPECT_EQ(section->picker()->currentIndex(), 2);
    EXPECT_TRUE(section->mediaSwitch()->isOn());
}
