#include "settings/widgets/AboutSettingsPanel.h"
#include "settings/widgets/AcknowledgementRow.h"
#include "settings/widgets/AcknowledgementsView.h"
#include "settings/widgets/PrivacySettingsPanel.h"
#include "settings/widgets/SettingsPanel.h"
#include "settings/widgets/SettingsSection.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/SidebarTabButton.h"

#include "FixedAppearance.h"
#include "TempSettings.h"
#include "TestFiles.h"

#include "keys/ShortcutStore.h"
#include "platform/ApplicationAppearance.h"
#include "platform/DesktopAppearance.h"
#include "platform/DesktopServices.h"
#include "platform/RecordingUpdater.h"
#include "themes/FontCatalog.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace tessaly;

namespace {

// Supplies the theme manager that the panels need. The desktop and application objects are
// declared before it and so are destroyed after it.
class AboutPanelsTest : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because the theme manager is built on its settings.
        TempSettingsTest::SetUp();
        themes = std::make_unique<ThemeManager>(*settings, desktop, application);
    }

    // Gives the widget a fixed size and shows it, so that visibility checks, geometry and clicks
    // work on a real layout. It hands back the same pointer, and the caller keeps ownership.
    template<typename W>
    W *show(W *widget)
    {
        widget->resize(600, 900);
        widget->show();
        return widget;
    }

    // Clicks 4 pixels from the left edge at half height, where the content of a left-aligned
    // control begins, and not in the centre of a possibly very wide widget.
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2)); }

    // Every text the view shows, labels and buttons alike.
    static QStringList shownTexts(QWidget *root)
    {
        // findChildren() searches the whole tree and includes hidden widgets, so texts in closed
        // rows are collected too.
        QStringList out;
        for (QLabel *label : root->findChildren<QLabel *>())
            out.push_back(label->text());
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
            out.push_back(button->text());
        return out;
    }

    const BuildInfo build = BuildInfo::fromInfo({{"version", "1.2"}, {"build", "34"}},
                                                QUrl(QStringLiteral("https://tessaly.example/about")));
    test::FixedDesktop desktop{true};
    test::IgnoredApplication application;
    std::unique_ptr<ThemeManager> themes;
};

TEST_F(AboutPanelsTest, FrameBuildsThePrivacyAndAboutTabsAndHandsTheUpdaterDown)
{
    ShortcutStore shortcuts(*settings);
    // The font catalogue gets an empty list of families, so these tests don't depend on the fonts
    // installed.
    FontCatalog fonts([] { return QStringList(); });
    RecordingUpdater updater(true);
    std::unique_ptr<SettingsPanel> frame(
        show(new SettingsPanel(SettingsServices{*settings, *themes, shortcuts, fonts, nullptr, &updater})));
    QTest::mouseClick(frame->tabButton(SettingsTab::privacy), Qt::LeftButton);
    // The frame gives out its current panel by base type; the cast proves that the click on the
    // tab brought up the right one.
    auto *privacy = qobject_cast<PrivacySettingsPanel *>(frame->tabPanel());
    ASSERT_TRUE(privacy);
    EXPECT_NE(privacy->updateCheckToggle(), nullptr);
    QTest::mouseClick(frame->tabButton(SettingsTab::about), Qt::LeftButton);
    ASSERT_TRUE(qobject_cast<AboutSettingsPanel *>(frame->tabPanel()));
    // Opening the tabs only shows the flag and must not write it back.
    EXPECT_EQ(updater.writes(), 0);
}

TEST_F(AboutPanelsTest, PrivacyPanelWritesRemoteMediaOnEachFlipAndShowsTheVersionWithoutAnUpdater)
{
    std::unique_ptr<PrivacySettingsPanel> panel(show(new PrivacySettingsPanel(*settings, nullptr, *themes, build)));
    SettingsToggle *remote = panel->remoteMediaToggle();
    EXPECT_FALSE(remote->isOn());
    // Showing the panel stores nothing: the switch is off because the key is absent, not because
    // false was written.
    EXPECT_FALSE(settings->contains(PrivacySettingsModel::allowRemoteMediaKey));
    click(remote);
    EXPECT_TRUE(remote->isOn());
    EXPECT_EQ(settings->boolValue(PrivacySettingsModel::allowRemoteMediaKey), std::optional(true));
    click(remote);
    EXPECT_FALSE(remote->isOn());
    EXPECT_EQ(settings->boolValue(PrivacySettingsModel::allowRemoteMediaKey), std::optional(false));

    EXPECT_EQ(panel->updatesSection()->title(), QStringLiteral("Updates"));
    // The section shows either the switch or the version text, and the accessor for the other one
    // returns null.
    EXPECT_EQ(panel->updateCheckToggle(), nullptr);
    ASSERT_NE(panel->updatesText(), nullptr);
    EXPECT_EQ(panel->updatesText()->text(), QStringLiteral("Version 1.2 (34)"));
    EXPECT_TRUE(panel->updatesText()->isVisible());
}

TEST_F(AboutPanelsTest, PrivacyPanelUpdateSwitchShowsTheFlagAndSetsItOnEachFlip)
{
    // Remote media is on before the panel is built, so the check below proves that the switch
    // starts from the stored value.
    settings->setBool(PrivacySettingsModel::allowRemoteMediaKey, true);
    RecordingUpdater updater(false);
    std::unique_ptr<PrivacySettingsPanel> panel(show(new PrivacySettingsPanel(*settings, &updater, *themes, build)));
    EXPECT_TRUE(panel->remoteMediaToggle()->isOn());
    ASSERT_NE(panel->updateCheckToggle(), nullptr);
    EXPECT_EQ(panel->updatesText(), nullptr);
    EXPECT_FALSE(panel->updateCheckToggle()->isOn());
    EXPECT_EQ(updater.writes(), 0);
    click(panel->updateCheckToggle());
    EXPECT_TRUE(updater.flag());
    EXPECT_TRUE(panel->updateCheckToggle()->isOn());
    click(panel->updateCheckToggle());
    EXPECT_FALSE(updater.flag());
    EXPECT_EQ(updater.writes(), 2);
    // The flag was read once when the panel was built. The two flips write it without reading it
    // again.
    EXPECT_EQ(updater.reads(), 1);
}

TEST_F(AboutPanelsTest, AboutPanelShowsNameVersionAndOpensTheHomePageThroughTheDesktop)
{
    RecordingDesktopServices desktopServices;
    // From here the panel's request to open a URL goes to the recorder and not to a real browser.
    DesktopServices::setCurrent(&desktopServices);
    std::unique_ptr<AboutSettingsPanel> panel(show(new AboutSettingsPanel(*themes, build)));
    ASSERT_NE(panel->iconLabel(), nullptr);
    EXPECT_EQ(panel->iconLabel()->size(), QSize(64, 64));
    EXPECT_EQ(panel->nameLabel()->text(), QStringLiteral("Tessaly"));
    EXPECT_EQ(panel->versionLabel()->text(), QStringLiteral("Version 1.2 (34)"));
    // Name and version stand 4 apart, together in the middle of the icon's height.
    const QRect name = panel->nameLabel()->geometry();
    const QRect version = panel->versionLabel()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the free rows between are top -
    // bottom - 1: with bottom 39 and top 44, that is 4.
    EXPECT_EQ(version.top() - name.bottom() - 1, 4);
    // Top plus bottom is twice the middle of the text block, so it is compared with twice the
    // icon's centre. With texts from 36 to 75 and an icon centre of 55, the sums are 111 and 110.
    // The tolerance of 2 thus allows one pixel, which covers rounding.
    EXPECT_LE(std::abs((name.top() + version.bottom()) - (2 * panel->iconLabel()->geometry().center().y())), 2);
    ASSERT_NE(panel->link(), nullptr);
    EXPECT_EQ(panel->link()->text(), QStringLiteral("tessaly.example"));
    EXPECT_FALSE(panel->link()->icon().isNull());
    click(panel->link());
    // The recorder is a local object, so it is unregistered before it goes out of scope.
    DesktopServices::setCurrent(nullptr);
    EXPECT_EQ(desktopServices.opened(), QList<QUrl>{QUrl(QStringLiteral("https://tessaly.example/about"))});
    // The program's own acknowledgements: the libraries, and the font
    // families it carries under Fonts, never among the libraries.
    AcknowledgementsView *ack = panel->acknowledgements();
    EXPECT_FALSE(ack->isExpanded());
    EXPECT_FALSE(ack->libraries().isEmpty());
    QStringList families;
    for (const FontLicense &font : ack->fonts()) {
        families.push_back(font.fontFamily);
        // Latin Modern alone carries its own licence type; the other families here share the SIL
        // one.
        EXPECT_EQ(font.licenseType, font.fontFamily == QLatin1String("Latin Modern") ? QStringLiteral("Custom")
                                                                                   : QStringLiteral("SIL OFL 1.1"))
            << font.fontFamily.toStdString();
    }
    // The comparison covers names and order, so adding or removing a bundled font family means
    // changing this list.
    EXPECT_EQ(families, (QStringList{QStringLiteral("DSEG"), QStringLiteral("Latin Modern"), QStringLiteral("Share Tech")}));
    for (const Acknowledgement &library : ack->libraries())
        EXPECT_FALSE(families.contains(library.name)) << library.name.toStdString();
    ASSERT_EQ(ack->headers().size(), 2);
    EXPECT_EQ(ack->headers().first()->text(), QStringLiteral("LIBRARIES"));
    EXPECT_EQ(ack->headers().last()->text(), QStringLiteral("FONTS"));
}

// Every optional part is missing here: there is no build info, the http address is not accepted as
// a home page, the icon is null and the resource folder is empty.
TEST_F(AboutPanelsTest, AboutPanelWithoutIconOrHomePageStartsItsTextsAtTheLeadingEdge)
{
    const BuildInfo bare = BuildInfo::fromInfo({}, QUrl(QStringLiteral("http://tessaly.example/")));
    QTemporaryDir emptyRoot;
    ASSERT_TRUE(emptyRoot.isValid());
    std::unique_ptr<AboutSettingsPanel> panel(show(new AboutSettingsPanel(*themes, bare, QIcon(), emptyRoot.path())));
    // Pending layout events have to be handled before a position is read.
    QApplication::processEvents();
    EXPECT_EQ(panel->iconLabel(), nullptr);
    EXPECT_EQ(panel->link(), nullptr);
    // The name starts 24 pixels from the panel's edge, with no gap kept for the missing icon.
    EXPECT_EQ(panel->nameLabel()->mapTo(panel.get(), QPoint(0, 0)).x(), 24);
    const QString dash(QChar(0x2013));
    EXPECT_EQ(panel->versionLabel()->text(), QStringLiteral("Version ") + dash + QStringLiteral(" (") + dash + ')');
    // Nothing to credit: the block is there and opens to nothing.
    AcknowledgementsView *ack = panel->acknowledgements();
    EXPECT_TRUE(ack->isVisible());
    ack->setExpanded(true);
    EXPECT_TRUE(ack->headers().isEmpty());
    EXPECT_TRUE(ack->rows().isEmpty());
}

TEST_F(AboutPanelsTest, AcknowledgementRowsOpenIndependentlyAndShowDataTextsVerbatim)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    test::writeFile(root.filePath(Acknowledgement::fileName),
                    R"([{"name":"Tom & Jerry","copyright":"SECRET-COPYRIGHT","license":"<i>MIT</i>",)"
                    R"("url":"https://secret.example","text":"<b>Permission</b> is granted & more"},)"
                    R"({"name":"zlib","copyright":"c","license":"Zlib","url":"u","text":"zlib text"}])");
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Fonts/Share Tech")));
    // With two libraries in the JSON and this one font there are three rows, libraries first:
    // indexes 0 and 1 are libraries, and 2 is the font. Its licence text is recognised and shown
    // as "SIL OFL 1.1".
    test::writeFile(root.filePath(QStringLiteral("Fonts/Share Tech/LICENSE.md")), "SIL Open Font License");
    std::unique_ptr<AcknowledgementsView> view(show(new AcknowledgementsView(themes->currentTheme(), root.path())));
    EXPECT_FALSE(view->content()->isVisible());
    click(view->disclosure());
    EXPECT_TRUE(view->content()->isVisible());
    ASSERT_EQ(view->headers().size(), 2);
    EXPECT_EQ(view->headers().at(1)->text(), QStringLiteral("FONTS"));
    const QList<AcknowledgementRow *> rows = view->rows();
    ASSERT_EQ(rows.size(), 3);
    // A single & in a button's text marks a keyboard mnemonic, so it has to be doubled for one to
    // appear on screen.
    EXPECT_EQ(rows.at(0)->disclosure()->text(), QStringLiteral("Tom && Jerry"));
    // A QLabel guesses the format by default and would render "<i>MIT</i>" in italics; plain text
    // must be set explicitly.
    EXPECT_EQ(rows.at(0)->licenseLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows.at(2)->licenseLabel()->text(), QStringLiteral("SIL OFL 1.1"));
    for (AcknowledgementRow *row : rows)
        EXPECT_FALSE(row->isExpanded());

    click(rows.at(0)->disclosure());
    click(rows.at(2)->disclosure());
    EXPECT_TRUE(rows.at(0)->isExpanded());
    EXPECT_FALSE(rows.at(1)->isExpanded());
    EXPECT_TRUE(rows.at(2)->isExpanded());
    QLabel *text = rows.at(0)->textLabel();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("<b>Permission</b> is granted & more"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The texts are gathered while rows 0 and 2 are open, so their full content is part of the
    // search.
    const QStringList texts = shownTexts(view.get());
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains(QLatin1String("SECRET")) || t.contains(QLatin1String("secret.example"))) << t.toStdString();
    click(rows.at(0)->disclosure());
    EXPECT_FALSE(text->isVisible());
    // Closing the first row must not touch the third, since each row keeps its own state.
    EXPECT_TRUE(rows.at(2)->isExpanded());
}

} // namespace
