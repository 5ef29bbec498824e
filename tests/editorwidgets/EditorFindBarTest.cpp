/*
 * Drives a shown MarkupTextEditor and its find bar through one story: open with Ctrl+F, search,
 * replace, undo, fail to find, close with Escape. Each stage starts from the selection and text
 * the one before left, so their order matters. Offsets count units of the exact text, where a
 * "\r\n" break is two: "Two" on the second line starts at 3 + 2 = 5.
 */
#include "editor/widgets/EditorFindBar.h"

#include "chrome/DrawnTextField.h"
#include "editor/widgets/MarkupTextEditor.h"

#include <QApplication>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(EditorFindBar, CtrlFFindsAndReplacesAsOneUndoStepEach)
{
    MarkupTextEditor editor;
    editor.resize(500, 300);
    editor.show();
    // Key clicks and focus checks need an active window, so the test stops here if the window does
    // not become active.
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.loadText(QStringLiteral("one\r\nTwo two\nthree two"));
    editor.setFocus();

    EditorFindBar *bar = editor.findBar();
    ASSERT_FALSE(bar->isVisible());
    QTest::keyClick(&editor, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->findField()->hasFocus());
    // Above the text, never over it.
    EXPECT_GT(editor.viewport()->geometry().top(), bar->geometry().bottom());

    QTest::keyClicks(bar->findField(), QStringLiteral("two"));
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    EXPECT_EQ(editor.selection(), (TextRange{5, 3}));
    EXPECT_TRUE(bar->findNext());
    EXPECT_EQ(editor.selection(), (TextRange{9, 3}));
    EXPECT_TRUE(bar->findNext(true));
    EXPECT_EQ(editor.selection(), (TextRange{5, 3}));

    bar->replaceField()->setText(QStringLiteral("2"));
    bar->replace();
    EXPECT_EQ(editor.exactText(), QStringLiteral("one\r\n2 two\nthree two"));
    // The replacement is one unit at 5 and a space follows at 6, so the next match, now selected,
    // starts at 7 instead of 9.
    EXPECT_EQ(editor.selection(), (TextRange{7, 3}));
    EXPECT_EQ(bar->replaceAll(), 2);
    EXPECT_EQ(editor.exactText(), QStringLiteral("one\r\n2 2\nthree 2"));

    editor.undo();
    EXPECT_EQ(editor.exactText(), QStringLiteral("one\r\n2 two\nthree two"));
    editor.undo();
    EXPECT_EQ(editor.exactText(), QStringLiteral("one\r\nTwo two\nthree two"));
    // Two undos take back one replace and one replace-all; with none left, loading the text is
    // shown to be no undo step.
    EXPECT_FALSE(editor.document()->isUndoAvailable());

    bar->findField()->setText(QStringLiteral("absent"));
    EXPECT_FALSE(bar->findNext());
    EXPECT_GT(editor.viewport()->geometry().top(), bar->geometry().bottom()); // with its status line
    QTest::keyClick(bar->findField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(editor.hasFocus());
}

} // namespace
