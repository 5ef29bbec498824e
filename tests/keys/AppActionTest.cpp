/*
 * Pins down the actions that shortcuts can be bound to: their raw names, titles, default
 * combinations and sections. The tests walk allCases() and share no state. Stored bindings are
 * keyed by the raw names, so renaming one would orphan what users have saved under it.
 */
#include "keys/AppAction.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(AppAction, RawValuesMatchExactly)
{
    ASSERT_EQ(AppAction::allCases().size(), AppAction::count);
    EXPECT_EQ(AppAction::allCases().front().rawValue(), "showSettings");
    EXPECT_EQ(AppAction::allCases().back(), AppAction::quickCapture);
    // The round trip also shows that the names are distinct: if two actions shared one, the lookup
    // could return only one of them and the other would fail.
    for (const AppAction action : AppAction::allCases())
        EXPECT_EQ(AppAction::fromRawValue(action.rawValue()), action) << action.rawValue().toStdString();
    EXPECT_EQ(AppAction::fromRawValue("quickCapture"), AppAction::quickCapture);
    for (const char *text : {"QuickCapture", "quickcapture", "quickCapture ", ""})
        EXPECT_EQ(AppAction::fromRawValue(text), std::nullopt) << text;
}

TEST(AppAction, TitlesEndingInAnEllipsisUseTheOneCharacter)
{
    EXPECT_EQ(AppAction(AppAction::saveAsToFile).title(), QString::fromUtf16(u"Save As\u2026"));
    EXPECT_EQ(AppAction(AppAction::printNote).title(), QString::fromUtf16(u"Print\u2026"));
    EXPECT_EQ(AppAction(AppAction::browseMedia).title(), "Media Browser");
    EXPECT_EQ(AppAction(AppAction::quickCapture).symbolName(), "bird.fill");
}

TEST(AppAction, DefaultsAndSections)
{
    QList<AppAction> withoutDefault;
    for (const AppAction action : AppAction::allCases()) {
        if (!action.defaultKeyCombo())
            withoutDefault.push_back(action);
    }
    // The list is compared in allCases() order, so reordering the actions changes this expectation
    // too.
    EXPECT_EQ(withoutDefault, (QList<AppAction>{AppAction::pinNote, AppAction::renameNote, AppAction::pinWindowOnTop,
                                                AppAction::copySource, AppAction::copyRendered,
                                                AppAction::browseMedia}));
    EXPECT_EQ(AppAction(AppAction::quickCapture).defaultKeyCombo(), (KeyCombo{46, 0x1800}));

    using S = AppAction::Section;
    EXPECT_EQ(AppAction::allSections(), (QList<S>{S::menuCommands, S::editorActions, S::global}));
    QStringList titles;
    for (S section : AppAction::allSections()) {
        titles.push_back(AppAction::rawValue(section));
        int members = 0;
        // A match adds 1, so a section that no action belongs to ends at 0 and fails below.
        for (const AppAction action : AppAction::allCases())
            members += action.section() == section;
        EXPECT_GT(members, 0);
    }
    EXPECT_EQ(titles, (QStringList{"Menu Commands", "Editor Actions", "Global"}));
    // Comparing the two conditions checks both directions: quickCapture is global, and no other
    // action is.
    for (const AppAction action : AppAction::allCases())
        EXPECT_EQ(action.section() == S::global, action == AppAction::quickCapture);
    EXPECT_EQ(AppAction(AppAction::printNote).section(), S::menuCommands);
    EXPECT_EQ(AppAction(AppAction::exportNote).section(), S::editorActions);
}

} // namespace
