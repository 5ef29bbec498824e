#include "editor/widgets/MarkupTextEditor.h"

#include "editor/widgets/LazyDocumentLayout.h"
#include "editor/widgets/NoteTitleField.h"

#include "editor/EditorKeyCommands.h"
#include "editor/LineStyle.h"
#include "editor/PaperStyle.h"
#include "TessalyCore/LongClusters.h"
#include "TessalyCore/LongWords.h"
#include "TessalyCore/ZeroWidthMarks.h"
#include "editor/TextEdit.h"
#include "platform/TextLimit.h"
#include "themes/FontCoverage.h"
#include "WholeCharacters.h"
#include "PixelSearch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace tessaly;

namespace {

struct TrickyText {
    const char *name;
    QString text;
};

// Texts the document would change if it were read the ordinary way.
std::vector<TrickyText> trickyTexts()
{
    QString longLine(1 << 20, QLatin1Char('x'));
    QString manyLines;
    for (int i = 0; i < 20000; ++i)
        manyLines += QStringLiteral("+ line %1\n").arg(i);
    return {
        {"empty", QString()},
        {"plain", QStringLiteral("#Title\n+ task")},
        {"windows line ends", QStringLiteral("a\r\nb\r\n")},
        {"lone carriage returns", QStringLiteral("\rone\rtwo\r")},
        {"no-break space", QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b")},
        {"line separator", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b")},
        {"paragraph separator", QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b")},
        {"frame markers", QStringLiteral("a") + QChar(0xFDD0) + QChar(0xFDD1) + QStringLiteral("b")},
        {"object replacement", QStringLiteral("a") + QChar(0xFFFC) + QStringLiteral("b")},
        {"control characters", QStringLiteral("\t\x01\x1b\x7f") + QChar(0) + QStringLiteral("end")},
        {"stand-in glyphs typed as such", QStringLiteral("␍ ¶ � and \r¶")},
        {"emoji", QStringLiteral("😀 👨‍👩‍👧 🇩🇪")},
        {"only line feeds", QStringLiteral("\n\n\n")},
        {"trailing line feed", QStringLiteral("a\n")},
        {"1 MB line", longLine},
        {"20000 lines", manyLines},
    };
}

struct EditorFixture : ::testing::Test {
    MarkupTextEditor editor;

    void load(const QString &text, TextRange selection = {})
    {
        editor.loadText(text);
        editor.setSelection(selection);
    }
    // One key press per character, with the character as its text, as a
    // keyboard layout that has the key sends it.
    void type(const QString &text)
    {
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Press, &editor, Qt::Key_unknown, QString(character), {});
            QTest::sendKeyEvent(QTest::Release, &editor, Qt::Key_unknown, QString(character), {});
        }
    }
    // `count` lines "# heading N", each ending in a line feed.
    static QString headingLines(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("# heading %1\n").arg(i);
        return text;
    }
    // Loads `text` with the caret at `caret`, presses `key`, and checks what
    // became of it. With a `message`, the editor, inside `window`, refused
    // it: the text is as loaded, textRefused said the message once and a
    // box shows it. Without one, the key went in without a word: the text
    // is `taken`, or without one any text within the limit.
    // Opens the editor's context menu and triggers its action of that name.
    void triggerContextMenuAction(const QString &name)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30), editor.mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(editor.viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction *action = menu->findChild<QAction *>(name);
        ASSERT_TRUE(action);
        action->trigger();
        menu->close();
    }
    void expectKeyRefusedOrTaken(QWidget &window, const QString &text, qsizetype caret,
                                 const std::function<void()> &key, const std::optional<QString> &message,
                                 const std::optional<QString> &taken = std::nullopt)
    {
        load(text, {caret, 0});
        QSignalSpy refused(&editor, &MarkupTextEditor::textRefused);
        key();
        std::unique_ptr<QMessageBox> box(window.findChild<QMessageBox *>());
        if (message) {
            EXPECT_EQ(editor.exactText(), text);
            ASSERT_EQ(refused.count(), 1);
            EXPECT_EQ(refused.first().first().toString(), *message);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), *message);
        } else {
            EXPECT_NE(editor.exactText(), text);
            if (taken)
                EXPECT_EQ(editor.exactText(), *taken);
            else
                EXPECT_EQ(TextLimit::refusal(editor.exactText()), std::nullopt);
            EXPECT_EQ(refused.count(), 0);
            EXPECT_FALSE(box);
        }
    }
};

TEST_F(EditorFixture, GivesBackEveryTextExactlyAsLoaded)
{
    for (const TrickyText &c : trickyTexts()) {
        load(c.text);
        EXPECT_TRUE(editor.exactText() == c.text) << c.name;
        EXPECT_EQ(editor.cursorLine(), 0) << c.name;
    }
}

TEST_F(EditorFixture, TypingIntoTrickyTextsChangesOnlyWhatIsTyped)
{
    for (const TrickyText &c : trickyTexts()) {
        if (c.text.size() > 100000)
            continue;
        for (const qsizetype at : {qsizetype(0), c.text.size() / 2, c.text.size()}) {
            // Never inside a character: a caret put there goes to its start.
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, c.text);
            finder.setPosition(at);
            const qsizetype position = at == c.text.size() || finder.isAtBoundary() ? at : finder.toPreviousBoundary();
            load(c.text, {at, 0});
            type(QStringLiteral("x␍"));
            EXPECT_EQ(editor.exactText(), QString(c.text).insert(position, QStringLiteral("x␍")))
                << c.name << " at " << position;
            EXPECT_EQ(editor.selection(), (TextRange{position + 2, 0})) << c.name;
        }
    }
}

// Lines longer than the pieces Qt's layout shapes on their own (4,096
// units), made of characters of two units or more, so that the pieces are
// cut inside one: a caret put at any unit of the pair across a cut, however
// it got there, moves to an edge of the character, and typing, deleting,
// pasting or replacing there leaves every other character whole.
TEST_F(EditorFixture, EditsAtAnyUnitOfACharacterAcrossTheLayoutsCutsKeepItWhole)
{
    const auto line = [](const QString &character, int count) {
        return QStringLiteral("x") + character.repeated(count);
    };
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"mathematical letters", line(QStringLiteral("\U0001D400"), 3000)},
        {"emoji", line(QStringLiteral("\U0001F600"), 4200)},
        {"joined emoji", line(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1100)},
        {"flags", line(QStringLiteral("\U0001F1E9\U0001F1EA"), 2100)},
        {"skin tones", line(QStringLiteral("\U0001F44D\U0001F3FD"), 2100)},
    };
    const auto isEdge = [](const QString &text, qsizetype position) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(position);
        return finder.isAtBoundary();
    };
    const struct {
        const char *name;
        qsizetype length;
        QString inserted;
        std::function<void(EditorFixture &)> act;
    } edits[] = {
        {"type", 0, QStringLiteral("Q"), [](EditorFixture &f) { f.type(QStringLiteral("Q")); }},
        {"paste", 0, QStringLiteral("Q"),
         [](EditorFixture &f) {
             QApplication::clipboard()->setText(QStringLiteral("Q"));
             f.editor.paste();
         }},
        {"replace", 1, QStringLiteral("Q"), [](EditorFixture &f) { f.type(QStringLiteral("Q")); }},
        {"backspace", 0, QString(), [](EditorFixture &f) { QTest::keyClick(&f.editor, Qt::Key_Backspace); }},
        {"delete", 0, QString(), [](EditorFixture &f) { QTest::keyClick(&f.editor, Qt::Key_Delete); }},
    };
    for (const auto &c : cases) {
        for (const qsizetype cut : {qsizetype(4096), qsizetype(8192)}) {
            if (cut >= c.text.size())
                continue;
            ASSERT_TRUE(c.text.at(cut).isLowSurrogate()) << c.name;
            for (const qsizetype at : {cut - 1, cut, cut + 1}) {
                for (const auto &edit : edits) {
                    const std::string where = std::string(c.name) + " at " + std::to_string(at) + ", " + edit.name;
                    load(c.text, {at, edit.length});
                    const TextRange selected = editor.selection();
                    EXPECT_TRUE(isEdge(c.text, selected.start) && isEdge(c.text, selected.end())) << where;
                    // A caret goes back to its character's start; a selection takes in the characters it touched.
                    EXPECT_LE(selected.start, at) << where;
                    if (edit.length > 0)
                        EXPECT_GE(selected.end(), at + edit.length) << where;
                    else
                        EXPECT_EQ(selected.length, 0) << where;
                    edit.act(*this);
                    const QString after = editor.exactText();
                    ASSERT_TRUE(QStringView(after).isValidUtf16()) << where;
                    EXPECT_TRUE(isEdge(after, editor.selection().start)) << where;
                    if (edit.inserted.isEmpty()) {
                        // One scalar or one character less, the others as they were.
                        qsizetype same = 0;
                        while (same < after.size() && after.at(same) == c.text.at(same))
                            ++same;
                        EXPECT_TRUE(after.size() < c.text.size() && c.text.endsWith(QStringView(after).sliced(same)))
                            << where;
                    } else {
                        // The letter stands where the selection was, the text around it whole.
                        EXPECT_EQ(after, QString(c.text).replace(selected.start, selected.length, edit.inserted)) << where;
                    }
                    // Undone, the text is whole again and the caret at an edge.
                    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
                    EXPECT_EQ(editor.exactText(), c.text) << where;
                    EXPECT_TRUE(isEdge(c.text, editor.selection().start) && isEdge(c.text, editor.selection().end()))
                        << where;
                }
            }
        }
    }
}

// Qt's engine cuts a long line into pieces shaped one at a time after a
// fixed count of units: the editor shapes the characters across those cuts
// whole, a surrogate pair as its letter and not as two replacement
// characters, loaded or typed.
TEST_F(EditorFixture, ACharacterAcrossTheLayoutsFixedCutsIsShapedWhole)
{
    editor.resize(600, 400);
    editor.show();
    for (const auto &c : test::linesAcrossTheEnginesCuts()) {
        load(QStringLiteral("first line\n") + c.text, {0, 0});
        for (const char *when : {"loaded", "typed"}) {
            const QTextBlock line = editor.document()->findBlockByNumber(1);
            editor.document()->documentLayout()->blockBoundingRect(line);
            EXPECT_EQ(test::pairShapedInPieces(*line.layout(), line.text(), {4096, 8192}), -1) << c.name << ", " << when;
            // Two letters more before the line's characters: the engine
            // cuts other pairs.
            editor.setSelection({11, 0});
            type(QStringLiteral("QQ"));
        }
    }
}

// The text is read once and then follows each change the document reports:
// read back after every step of a long run of edits, typing, deletions,
// undo and redo, it must be exactly the text those steps give, stand-ins,
// line ends and the end of the text included.
TEST_F(EditorFixture, TheTextReadBackFollowsEveryEditExactly)
{
    const QStringList pieces = {QString(), QStringLiteral("x"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                                QStringLiteral("\r"), QStringLiteral("+ task\n- done"), QStringLiteral("\u00a0"),
                                QStringLiteral("\u2029"), QStringLiteral("\u2028"), QStringLiteral("\u240d \u00b6"),
                                QStringLiteral("\U0001F600"), QStringLiteral("\u05d0\u05d1")};
    QRandomGenerator random(41);
    for (const QString &start : {QString(), QStringLiteral("a\r\nb\rc\u00a0d\n\n+ e"), QStringLiteral("plain\n")}) {
        load(start);
        QString expected = start;
        std::vector<QString> undone, done;
        EXPECT_EQ(editor.exactText(), expected);
        for (int step = 0; step < 300; ++step) {
            const int kind = random.bounded(10);
            // Never between the halves of a surrogate pair.
            const auto position = [&] {
                qsizetype at = random.bounded(int(expected.size()) + 1);
                return at > 0 && at < expected.size() && expected.at(at).isLowSurrogate() ? at - 1 : at;
            };
            if (kind < 5) {
                qsizetype from = position();
                qsizetype to = position();
                if (from > to)
                    std::swap(from, to);
                const QString replacement = pieces.at(random.bounded(int(pieces.size())));
                const TextEdit edit{{from, to - from}, replacement, {from + replacement.size(), 0}};
                if (edit.isEmpty())
                    continue;
                editor.applyEdit(edit);
                done.push_back(expected);
                undone.clear();
                expected = edit.appliedTo(expected);
            } else if (kind < 7) {
                const qsizetype at = position();
                editor.setSelection({at, 0});
                if (kind == 5) {
                    type(QStringLiteral("y"));
                    expected.insert(at, QLatin1Char('y'));
                } else {
                    QTest::keyClick(&editor, Qt::Key_Return);
                    expected.insert(at, QLatin1Char('\n'));
                }
                // Typing joins the history's last step: the mirror starts anew.
                done.clear();
                undone.clear();
                editor.document()->clearUndoRedoStacks();
            } else if (kind < 9 && !done.empty()) {
                editor.document()->undo();
                undone.push_back(expected);
                expected = done.back();
                done.pop_back();
            } else if (!undone.empty()) {
                editor.document()->redo();
                done.push_back(expected);
                expected = undone.back();
                undone.pop_back();
            }
            ASSERT_EQ(editor.exactText(), expected) << "step " << step << " from " << start.toStdString();
        }
    }
}

// Two editors of one note, each applying what the other reports, keep one
// history in the steps one editor alone has: whichever of them types, runs
// a key command or pastes, and whichever undoes or redoes, both show the
// text the lone editor shows after the same actions, stand-ins included.
TEST(MirroredEditors, KeepTheStepsOfOneEditorWhicheverOfThemActs)
{
    MarkupTextEditor first, second, alone;
    QObject::connect(&first, &MarkupTextEditor::edited, &second, &MarkupTextEditor::applyEditOfOtherView);
    QObject::connect(&second, &MarkupTextEditor::edited, &first, &MarkupTextEditor::applyEditOfOtherView);
    const QString start = QStringLiteral("+ a\r\nb\u00a0c\n- done");
    for (MarkupTextEditor *editor : {&first, &second, &alone})
        editor->loadText(start);

    enum class Act { type, keyCommand, paste, backspace, undo, redo, menuUndo };
    const struct {
        const char *name;
        MarkupTextEditor *by;
        Act act;
        // Where the caret goes first (-1: the end), or how many keys.
        qsizetype at;
        QString text;
    } actions[] = {
        {"typed at the end", &first, Act::type, 14, QStringLiteral(" one two")},
        {"typed on in the other", &second, Act::type, 22, QStringLiteral(" three")},
        {"typed after a stand-in", &second, Act::type, 4, QStringLiteral("x")},
        {"a key command", &first, Act::keyCommand, 0, QString()},
        {"undone in the other", &second, Act::undo, 0, QString()},
        {"undone again", &second, Act::undo, 0, QString()},
        {"redone in the first", &first, Act::redo, 0, QString()},
        {"a paste of stand-ins", &first, Act::paste, 2, QStringLiteral("p\rq\u2029")},
        {"typed over the paste", &second, Act::type, 7, QStringLiteral("r")},
        {"undone", &first, Act::undo, 0, QString()},
        {"undone again", &second, Act::undo, 0, QString()},
        {"undone from the context menu", &first, Act::menuUndo, 0, QString()},
        {"undone to the start", &second, Act::undo, 0, QString()},
        {"nothing left to undo", &first, Act::undo, 0, QString()},
        {"redone", &second, Act::redo, 0, QString()},
        {"deleted at the end", &first, Act::backspace, 3, QString()},
        {"deleted on in the other", &second, Act::backspace, 2, QString()},
        {"typed after the deletions", &first, Act::type, -1, QStringLiteral("z")},
        {"undone after the deletions", &second, Act::undo, 0, QString()},
        {"undone past them", &first, Act::undo, 0, QString()},
        {"undone once more again", &second, Act::undo, 0, QString()},
    };
    for (const auto &action : actions) {
        for (MarkupTextEditor *editor : {action.by, &alone}) {
            switch (action.act) {
            case Act::type:
                editor->setSelection({action.at < 0 ? editor->exactText().size() : action.at, 0});
                for (const QChar character : action.text) {
                    QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(character), {});
                    QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(character), {});
                }
                break;
            case Act::keyCommand:
                editor->setSelection({action.at, 0});
                QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
                break;
            case Act::paste:
                editor->setSelection({action.at, 0});
                QApplication::clipboard()->setText(action.text);
                editor->paste();
                break;
            case Act::backspace:
                editor->setSelection({editor->exactText().size(), 0});
                for (qsizetype key = 0; key < action.at; ++key)
                    QTest::keyClick(editor, Qt::Key_Backspace);
                break;
            case Act::undo:
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
                break;
            case Act::redo:
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            case Act::menuUndo: {
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30), editor->mapToGlobal(QPoint(30, 30)));
                QApplication::sendEvent(editor->viewport(), &event);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_TRUE(menu) << action.name;
                QAction *undo = menu->findChild<QAction *>(QStringLiteral("edit-undo"));
                ASSERT_TRUE(undo) << action.name;
                undo->trigger();
                menu->close();
                break;
            }
            }
        }
        EXPECT_EQ(first.exactText(), alone.exactText()) << action.name;
        EXPECT_EQ(second.exactText(), alone.exactText()) << action.name;
    }
    // And as many steps are left as the lone editor has.
    for (int step = 0; alone.document()->isUndoAvailable(); ++step) {
        alone.undo();
        (step % 2 ? first : second).undo();
        EXPECT_EQ(first.exactText(), alone.exactText()) << "last steps";
        EXPECT_EQ(second.exactText(), alone.exactText()) << "last steps";
    }
    EXPECT_EQ(alone.exactText(), start);
    EXPECT_FALSE(first.document()->isUndoAvailable());
    EXPECT_FALSE(second.document()->isUndoAvailable());
}

TEST_F(EditorFixture, UndoBringsBackDeletedCarriageReturnsExactly)
{
    load(QStringLiteral("a\r\nb\rc"), {0, 6});
    QTest::keyClick(&editor, Qt::Key_Delete);
    EXPECT_EQ(editor.exactText(), QString());
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("a\r\nb\rc"));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.exactText(), QString());
}

TEST_F(EditorFixture, ReturnWithAnyModifierTypesALineFeed)
{
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                  Qt::KeyboardModifiers(Qt::AltModifier)}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            load(QStringLiteral("ab"), {1, 0});
            QTest::keyClick(&editor, key, modifiers);
            EXPECT_EQ(editor.exactText(), QStringLiteral("a\nb")) << int(modifiers) << " " << key;
            EXPECT_EQ(editor.cursorLine(), 1);
        }
    }
}

TEST_F(EditorFixture, CursorLineCountsLineFeedsOnly)
{
    const QString text = QStringLiteral("a\r\nb") + QChar(0x2028) + QChar(0x2029) + QStringLiteral("c\nd");
    load(text);
    for (qsizetype position = 0; position <= text.size(); ++position) {
        editor.setSelection({position, 0});
        EXPECT_EQ(editor.cursorLine(), text.left(position).count(QLatin1Char('\n'))) << position;
    }
    editor.setSelection({text.size(), -text.size()});
    EXPECT_EQ(editor.selection(), (TextRange{text.size(), 0}));
}

TEST_F(EditorFixture, LoadingStartsANewHistory)
{
    load(QStringLiteral("first note"), {10, 0});
    type(QStringLiteral(" edited"));
    ASSERT_TRUE(editor.document()->isUndoAvailable());
    editor.loadText(QStringLiteral("second note"));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
    EXPECT_EQ(editor.selection(), (TextRange{0, 0}));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("second note"));
}

// A note of many characters the document shows as stand-ins goes in as one
// edit: one change of the text, which the document's layout follows with one
// pass, and one step to undo after it. Inserted piece by piece, each piece
// was a change of its own and the line was laid out again after each
// (minutes for a few thousand carriage returns on one line).
TEST_F(EditorFixture, LoadingATextOfManyStandInsIsOneEditLaidOutOnce)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("a\r");
    text += QStringLiteral("\nold Mac\rline ends\r\r\nwindows\r\n");
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("p\u2029\ufdd0\ufdd1 typed \u240d \u00b6 \ufffd\r");
    editor.resize(600, 400);
    editor.show();
    QSignalSpy changes(editor.document(), &QTextDocument::contentsChange);
    QSignalSpy lines(&editor, &MarkupTextEditor::linesReplaced);
    editor.loadText(text);
    EXPECT_TRUE(editor.exactText() == text);
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.at(0).at(2).toInt(), 4);
    for (int line = 0; line < 4; ++line)
        EXPECT_TRUE(editor.exactLine(line) == text.split(QLatin1Char('\n')).at(line)) << line;

    editor.setSelection({2, 0});
    type(QStringLiteral("x"));
    EXPECT_TRUE(editor.exactText() == QString(text).insert(2, QLatin1Char('x')));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor.exactText() == text);
    EXPECT_FALSE(editor.document()->isUndoAvailable());
}

// Every line of the editor's text laid out: each line within the view, and
// each break at a space, but inside a word wider than the view.
void expectProseBrokenAtSpaces(const MarkupTextEditor &editor, const char *when)
{
    SCOPED_TRACE(when);
    const qreal width = editor.viewport()->width();
    const QFontMetricsF metrics(editor.document()->defaultFont());
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        editor.document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout *laid = block.layout();
        const QString text = block.text();
        ASSERT_GT(laid->lineCount(), 0) << "block " << block.blockNumber();
        for (int i = 0; i < laid->lineCount(); ++i) {
            const QTextLine line = laid->lineAt(i);
            EXPECT_LE(line.naturalTextWidth(), width) << "block " << block.blockNumber() << " line " << i;
            const int end = line.textStart() + line.textLength();
            if (i + 1 == laid->lineCount() || text.at(end - 1) == QLatin1Char(' '))
                continue;
            const qsizetype wordStart = text.lastIndexOf(QLatin1Char(' '), end - 1) + 1;
            const qsizetype wordEnd = text.indexOf(QLatin1Char(' '), end);
            const QString word = text.mid(wordStart, wordEnd < 0 ? -1 : wordEnd - wordStart);
            EXPECT_GT(metrics.horizontalAdvance(word), width)
                << "block " << block.blockNumber() << " line " << i << " breaks in \"" << word.left(40).toStdString()
                << "\"";
        }
    }
}

// A note holding a line of base64 (6,000 characters without a space) and
// prose: the base64 breaks anywhere, within the view, and every line of
// prose at its spaces, also prose on the base64's own line after it.
TEST_F(EditorFixture, ProseBreaksAtSpacesBesideAWordTooLongToWrapAtItsBoundaries)
{
    QByteArray bytes(4500, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 37 + i / 7);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    ASSERT_GT(base64.size(), LongWords::longest);
    const QString prose =
        QStringLiteral("Several notwithstanding paragraphs of ordinary words follow one another here, ").repeated(8);
    const QString text = prose + QLatin1Char('\n') + base64 + QLatin1Char('\n') + prose + base64
        + QLatin1Char(' ') + prose + QLatin1Char('\n') + prose;
    editor.show();
    for (const int width : {400, 900}) {
        editor.resize(width, 400);
        load(text);
        expectProseBrokenAtSpaces(editor, width == 400 ? "narrow" : "wide");
    }
    EXPECT_GT(editor.document()->findBlockByNumber(1).layout()->lineCount(), 10);
}

// A word grown past the length that breaks anywhere by a key, cut short
// again by a delete or a space, and the same undone: at every step the line
// around it breaks at its spaces, the word within the view.
TEST_F(EditorFixture, AWordTypedTooLongOrShortAgainLeavesTheProseAroundItBrokenAtSpaces)
{
    const QString prose = QStringLiteral("ordinary words of prose wrap at their spaces, ").repeated(6);
    const QString word(LongWords::longest, QLatin1Char('a'));
    const QString text = prose + word + QLatin1Char(' ') + prose + QLatin1Char('\n') + prose;
    editor.resize(500, 400);
    editor.show();
    load(text, {int(prose.size()) + 100, 0});
    expectProseBrokenAtSpaces(editor, "a word just short enough");
    type(QStringLiteral("b"));
    ASSERT_TRUE(LongWords::hasTooLong(editor.exactLine(0)));
    expectProseBrokenAtSpaces(editor, "typed one too long");
    QTest::keyClick(&editor, Qt::Key_Backspace);
    ASSERT_FALSE(LongWords::hasTooLong(editor.exactLine(0)));
    expectProseBrokenAtSpaces(editor, "deleted short again");
    type(QStringLiteral("bb"));
    expectProseBrokenAtSpaces(editor, "typed too long again");
    editor.setSelection({int(prose.size()) + 2500, 0});
    type(QStringLiteral(" "));
    ASSERT_FALSE(LongWords::hasTooLong(editor.exactLine(0)));
    expectProseBrokenAtSpaces(editor, "split by a space");
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(LongWords::hasTooLong(editor.exactLine(0)));
    expectProseBrokenAtSpaces(editor, "the space undone");
}

TEST_F(EditorFixture, ReplacingIsOneUndoStepOfTheChangedMiddleWithTheSelectionKept)
{
    const QString before = QStringLiteral("one\r\ntwo\nthree");
    load(before, {9, 5});
    int changedFrom = -1;
    int removed = -1;
    QObject::connect(editor.document(), &QTextDocument::contentsChange, [&](int from, int rem, int) {
        changedFrom = from;
        removed = rem;
    });
    editor.replaceText(QStringLiteral("one\r\nTWO!\nthree"));
    EXPECT_EQ(editor.exactText(), QStringLiteral("one\r\nTWO!\nthree"));
    EXPECT_EQ(changedFrom, 5);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(editor.selection(), (TextRange{10, 5}));

    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), before);
    EXPECT_FALSE(editor.document()->isUndoAvailable());

    // A selection beyond a shorter text is brought inside it.
    load(before, {before.size(), 0});
    editor.replaceText(QStringLiteral("one"));
    EXPECT_EQ(editor.selection(), (TextRange{3, 0}));
}

TEST_F(EditorFixture, ParagraphSpacingIsNoUndoStep)
{
    load(QStringLiteral("a\nb"));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().lineHeight(), 115);
        EXPECT_EQ(block.blockFormat().bottomMargin(), 6);
    }
}

// Restyling every line of a long note lays the document out once: a
// relayout per line made opening a note of a few thousand lines take seconds.
TEST_F(EditorFixture, RestylingManyLinesLaysTheTextOutOnceAndReachesTheLastLine)
{
    constexpr int lineCount = 3000;
    const QString text = headingLines(lineCount);
    editor.resize(600, 400);
    editor.show();
    load(text);
    QTextDocument *doc = editor.document();
    const QTextBlock last = doc->findBlockByNumber(lineCount - 1);
    const qreal plainHeight = doc->documentLayout()->blockBoundingRect(last).height();
    ASSERT_GT(plainHeight, 0);

    const LineStyle heading{0, 9, ThemeRoles::heading, LineStyle::Font::heading, {}};
    const QList<LineStyle> styles(lineCount, heading);
    QList<int> lines;
    for (int i = lineCount - 1; i >= 0; --i)
        lines << i;
    QSignalSpy relayouts(doc->documentLayout(), &QAbstractTextDocumentLayout::update);
    editor.applyLineStyles(styles, lines);

    EXPECT_EQ(relayouts.count(), 1);
    EXPECT_EQ(editor.drawnFormats(doc->begin()).size(), 1);
    EXPECT_EQ(editor.drawnFormats(last).size(), 1);
    // The larger heading font took effect down to the last line.
    EXPECT_GT(doc->documentLayout()->blockBoundingRect(last).height(), plainHeight);
}

// Styles given with the text are in its first layout, and styling the
// lines the same way afterwards lays out nothing again.
TEST_F(EditorFixture, LoadingWithLineStylesLaysTheTextOutOnceWithThem)
{
    constexpr int lineCount = 3000;
    const QString text = headingLines(lineCount);
    editor.resize(600, 400);
    editor.show();
    QTextDocument *doc = editor.document();
    load(text);
    const qreal plainHeight = doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(lineCount - 1)).height();

    const LineStyle heading{0, 9, ThemeRoles::heading, LineStyle::Font::heading, {}};
    const QList<LineStyle> styles(lineCount, heading);
    editor.loadText(QStringLiteral("another note"));
    editor.loadText(text, styles);
    EXPECT_TRUE(editor.exactText() == text);
    const QTextBlock last = doc->findBlockByNumber(lineCount - 1);
    EXPECT_EQ(editor.drawnFormats(doc->begin()).size(), 1);
    EXPECT_EQ(editor.drawnFormats(last).size(), 1);
    EXPECT_GT(doc->documentLayout()->blockBoundingRect(last).height(), plainHeight);
    EXPECT_TRUE(editor.drawnFormats(doc->lastBlock()).isEmpty());

    QList<int> lines;
    for (int i = 0; i < lineCount; ++i)
        lines << i;
    QSignalSpy relayouts(doc->documentLayout(), &QAbstractTextDocumentLayout::update);
    editor.applyLineStyles(styles, lines);
    EXPECT_EQ(relayouts.count(), 0);
}

// A long note is shown once its first lines are laid out: the rest is
// measured between events, without keeping their layouts, and the caret
// sent anywhere meanwhile brings its line into view.
TEST_F(EditorFixture, ALongNoteIsMeasuredBetweenEventsAndLaidOutWhereShown)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("+ line %1 of a long note\n").arg(i);
    editor.resize(600, 400);
    editor.show();
    QTextDocument *doc = editor.document();
    for (const bool caretToTheEnd : {false, true}) {
        SCOPED_TRACE(caretToTheEnd ? "caret to the end at once" : "left to lay out");
        editor.loadText(QStringLiteral("another note"));
        editor.loadText(text);
        EXPECT_TRUE(editor.exactText() == text);
        EXPECT_EQ(editor.selection(), (TextRange{0, 0}));
        EXPECT_EQ(editor.verticalScrollBar()->value(), 0);
        // Laid out as it is drawn.
        const auto *lazy = qobject_cast<const LazyDocumentLayout *>(doc->documentLayout());
        ASSERT_TRUE(lazy);
        EXPECT_TRUE(QTest::qWaitFor([&] { return lazy->drawnCount() > 0; }, 20000));
        EXPECT_EQ(doc->lastBlock().previous().layout()->lineCount(), 0);
        if (!caretToTheEnd) {
            const auto *layout = qobject_cast<const LazyDocumentLayout *>(doc->documentLayout());
            ASSERT_TRUE(layout);
            EXPECT_TRUE(QTest::qWaitFor([&] { return layout->estimatedCount() == 0; }, 20000));
            EXPECT_LT(layout->laidOutCount(), 100);
            EXPECT_EQ(doc->lastBlock().previous().userState(), -1);
        }
        editor.setSelection({text.size() - 1, 0});
        EXPECT_TRUE(editor.viewport()->rect().contains(editor.cursorRect())) << editor.verticalScrollBar()->value();
        EXPECT_GT(editor.verticalScrollBar()->value(), 0);
    }
}

// Ctrl+Home from the end of a long note goes to the top of the note: the
// caret at the text's start and the title above it in view; with Shift, the
// text selected back to its start.
TEST_F(EditorFixture, TheTextsStartBringsTheTitleIntoView)
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("+ line %1 of a long note\n").arg(i);
    editor.setTitle(QStringLiteral("A title"));
    editor.resize(600, 400);
    editor.show();
    load(text);
    const auto *layout = qobject_cast<const LazyDocumentLayout *>(editor.document()->documentLayout());
    ASSERT_TRUE(layout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->estimatedCount() == 0; }, 20000));
    const QRect title = editor.titleField()->geometry();
    ASSERT_TRUE(editor.viewport()->rect().contains(title));
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        const bool selects = modifiers & Qt::ShiftModifier;
        SCOPED_TRACE(selects ? "Ctrl+Shift+Home" : "Ctrl+Home");
        editor.setSelection({text.size(), 0});
        ASSERT_GT(editor.verticalScrollBar()->value(), 0);
        QTest::keyClick(&editor, Qt::Key_Home, modifiers);
        EXPECT_EQ(editor.textCursor().position(), 0);
        EXPECT_EQ(editor.textCursor().hasSelection(), selects);
        EXPECT_EQ(editor.verticalScrollBar()->value(), 0);
        EXPECT_EQ(editor.titleField()->geometry(), title);
        EXPECT_TRUE(editor.viewport()->rect().contains(editor.cursorRect()));
    }
}

struct KeyCase {
    const char *name;
    QString text;
    TextRange selection;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Each command's key as a keyboard sends it, on texts where the commands'
// arithmetic is easily wrong: empty, at the very end, across emoji, with
// carriage returns.
std::vector<KeyCase> keyCases()
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const QString emoji = QStringLiteral("- 😀 one\n- 👨‍👩‍👧 two\nthree");
    const QString crlf = QStringLiteral("a\r\nb\r\nc");
    std::vector<KeyCase> cases;
    for (const auto &[text, selection] : std::vector<std::pair<QString, TextRange>>{
             {QString(), {0, 0}},
             {emoji, {2, 6}},
             {emoji, {emoji.size(), 0}},
             {crlf, {3, 0}},
             {crlf, {crlf.size(), 0}}}) {
        cases.push_back({"duplicate", text, selection, Qt::Key_D, ctrlShift});
        cases.push_back({"line above", text, selection, Qt::Key_Return, ctrlShift});
        cases.push_back({"line below", text, selection, Qt::Key_Return, ctrl});
        cases.push_back({"join", text, selection, Qt::Key_J, ctrl});
        cases.push_back({"delete line", text, selection, Qt::Key_K, ctrlShift});
        cases.push_back({"move up", text, selection, Qt::Key_Up, Qt::AltModifier});
        cases.push_back({"move down", text, selection, Qt::Key_Down, Qt::AltModifier});
        cases.push_back({"tab", text, selection, Qt::Key_Tab, {}});
        cases.push_back({"backtab", text, selection, Qt::Key_Backtab, Qt::ShiftModifier});
        cases.push_back({"return", text, selection, Qt::Key_Return, {}});
    }
    return cases;
}

TEST_F(EditorFixture, KeyCommandsApplyTheirEditAsOneUndoStep)
{
    const EditorKeyCommands commands(PrefixMapping::defaults());
    for (const KeyCase &c : keyCases()) {
        load(c.text, c.selection);
        const auto command = EditorKeyCommands::command(
            *KeyCombo::fromKeyEvent(c.key, 0, c.modifiers));
        ASSERT_TRUE(command) << c.name;
        const auto edit = commands.run(*command, c.text, c.selection);
        QTest::keyClick(&editor, c.key, c.modifiers);
        if (!edit) {
            // Not taken: the key's ordinary typing (Shift+Tab types nothing).
            QString expected = c.text;
            if (c.key == Qt::Key_Tab)
                expected.replace(c.selection.start, c.selection.length, QStringLiteral("\t"));
            else if (c.key == Qt::Key_Return)
                expected.replace(c.selection.start, c.selection.length, QStringLiteral("\n"));
            EXPECT_EQ(editor.exactText(), expected) << c.name << " on " << c.text.toStdString();
            continue;
        }
        const std::string where = std::string(c.name) + " on " + c.text.toStdString();
        EXPECT_EQ(editor.exactText(), edit->appliedTo(c.text)) << where;
        if (edit->isEmpty()) {
            EXPECT_EQ(editor.selection(), c.selection) << where;
            EXPECT_FALSE(editor.document()->isUndoAvailable()) << where;
            continue;
        }
        EXPECT_EQ(editor.selection(), edit->selection) << where;
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor.exactText(), c.text) << where;
        EXPECT_FALSE(editor.document()->isUndoAvailable()) << where;
    }
}

TEST(MarkupTextEditorShortcuts, KeyCommandsWinOverAWindowShortcutOnTheSameKeys)
{
    QMainWindow window;
    auto *editor = new MarkupTextEditor;
    window.setCentralWidget(editor);
    QAction deleteAction(QStringLiteral("Window delete"));
    deleteAction.setShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_K));
    QAction otherAction(QStringLiteral("Window other"));
    otherAction.setShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Y));
    window.addAction(&deleteAction);
    window.addAction(&otherAction);
    QSignalSpy deleteSpy(&deleteAction, &QAction::triggered);
    QSignalSpy otherSpy(&otherAction, &QAction::triggered);
    window.show();
    QApplication::setActiveWindow(&window);
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    editor->loadText(QStringLiteral("one\ntwo"));
    QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->exactText(), QStringLiteral("two"));
    EXPECT_EQ(deleteSpy.count(), 0);
    // Keys that are no command still reach the window.
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(otherSpy.count(), 1);
}

TEST_F(EditorFixture, CopyAndPasteCarryPlainTextOnly)
{
    load(QStringLiteral("a\r\nb") + QChar(0x00A0) + QStringLiteral("c"), {1, 4});
    editor.copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(copied->text(), QStringLiteral("\r\nb") + QChar(0x00A0));

    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    rich->setText(QStringLiteral("x\r\ny"));
    QApplication::clipboard()->setMimeData(rich);
    editor.setSelection({0, 0});
    editor.paste();
    EXPECT_EQ(editor.exactText(), QStringLiteral("x\r\nya\r\nb") + QChar(0x00A0) + QStringLiteral("c"));
    EXPECT_EQ(editor.selection(), (TextRange{4, 0}));
}

// A paste or a drop that would take the text over the text limit inserts
// nothing and says why; one that brings it exactly to the limit, counted
// with the selection it replaces, goes in.
TEST_F(EditorFixture, PastesAndDropsOverTheTextLimitInsertNothing)
{
    // Each way starts so that the text becomes "a\n" and what goes in: a
    // paste replaces the selection, here the two lines after the first; a
    // drop goes in where it lands, here the end.
    const struct {
        const char *name;
        QString start;
        TextRange selection;
        std::function<void(MarkupTextEditor &, const QString &)> insert;
    } ways[] = {
        {"paste", QStringLiteral("a\nb\nc"), {2, 3},
         [](MarkupTextEditor &e, const QString &text) {
             QApplication::clipboard()->setText(text);
             e.paste();
         }},
        {"drop", QStringLiteral("a\n"), {2, 0},
         [](MarkupTextEditor &e, const QString &text) {
             QMimeData data;
             data.setText(text);
             const QPoint at = e.cursorRect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(e.viewport(), &enter);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(e.viewport(), &drop);
         }},
    };
    const QString longLine = QString(999, QLatin1Char('x')) + QLatin1Char('\n');
    const struct {
        const char *name;
        QString text;
        std::optional<QString> message;
    } cases[] = {
        {"a line over", QString(QLatin1Char('\n')).repeated(TextLimit::maximumLines),
         QStringLiteral("Text longer than 100,000 lines")},
        {"a byte over", longLine.repeated(TextLimit::maximumBytes / longLine.size()) + QString(TextLimit::maximumBytes % longLine.size() - 1, QLatin1Char('y')),
         QStringLiteral("Text larger than 4 MiB")},
        {"at the line limit", QString(QLatin1Char('\n')).repeated(TextLimit::maximumLines - 1), std::nullopt},
        {"a mark over on one letter", QLatin1Char('e') + QString(TextLimit::maximumMarks + 1, QChar(0x0301)),
         QStringLiteral("Text stacked with more than 30 combining marks on one letter")},
        {"letters at the mark limit", (QLatin1Char('e') + QString(TextLimit::maximumMarks, QChar(0x0301))).repeated(3),
         std::nullopt},
        {"a line a byte over", QString(TextLimit::maximumLineBytes + 1, QLatin1Char('x')),
         QStringLiteral("Text larger than 1 MiB on one line")},
    };
    QWidget window;
    editor.setParent(&window);
    for (const auto &way : ways) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.name);
            load(way.start, way.selection);
            QSignalSpy refused(&editor, &MarkupTextEditor::textRefused);
            way.insert(editor, c.text);
            auto *box = window.findChild<QMessageBox *>();
            if (c.message) {
                EXPECT_EQ(editor.exactText(), way.start);
                ASSERT_EQ(refused.count(), 1);
                EXPECT_EQ(refused.first().first().toString(), *c.message);
                ASSERT_TRUE(box);
                EXPECT_EQ(box->text(), *c.message);
            } else {
                EXPECT_EQ(editor.exactText(), QStringLiteral("a\n") + c.text);
                EXPECT_EQ(refused.count(), 0);
                EXPECT_FALSE(box);
            }
            delete box;
        }
    }
    editor.setParent(nullptr);
}

// A note at the limit, as another program may make it: a key, a line break
// or a key command that would take it over is refused with the limit's
// message and changes nothing, so that the note stays one its vault file
// holds; a key that keeps it within types as ever.
TEST_F(EditorFixture, KeysThatWouldTakeTheTextOverTheLimitAreRefused)
{
    // 100,000 lines, the way `wc -l` counts them: the caret after the last
    // line feed stands on no line yet.
    const QString atLineLimit = QStringLiteral("+ a\n").repeated(TextLimit::maximumLines);
    const qsizetype end = atLineLimit.size();
    const qsizetype inLastLine = end - 2; // between "+ " and "a"
    const QString longLine = QString(999, QLatin1Char('x')) + QLatin1Char('\n');
    const QString atByteLimit = longLine.repeated(TextLimit::maximumBytes / longLine.size())
        + QString(TextLimit::maximumBytes % longLine.size(), QLatin1Char('y'));
    ASSERT_EQ(TextLimit::lineCount(atLineLimit), TextLimit::maximumLines);
    ASSERT_EQ(TextLimit::utf8Size(atByteLimit), TextLimit::maximumBytes);
    const QString lines = QStringLiteral("Text longer than 100,000 lines");
    const QString bytes = QStringLiteral("Text larger than 4 MiB");
    // A line at its limit with a short one after it, and a line over it as
    // a note kept from before may hold: loaded whole, it takes no key that
    // makes it longer and any that does not.
    const qsizetype maxLine = TextLimit::maximumLineBytes;
    const QString atLineLength = QString(maxLine, QLatin1Char('x')) + QStringLiteral("\nb");
    const QString keptLine = QString(maxLine + 10, QLatin1Char('x'));
    const QString line = QStringLiteral("Text larger than 1 MiB on one line");
    const struct {
        const char *name;
        const QString &text;
        qsizetype caret;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<QString> message;
    } cases[] = {
        {"Return in the last line", atLineLimit, inLastLine, Qt::Key_Return, {}, lines},
        {"Return after it", atLineLimit, end, Qt::Key_Return, {}, lines},
        {"Shift+Return", atLineLimit, inLastLine, Qt::Key_Return, Qt::ShiftModifier, lines},
        {"keypad Enter", atLineLimit, inLastLine, Qt::Key_Enter, Qt::KeypadModifier, lines},
        {"line below", atLineLimit, inLastLine, Qt::Key_Return, Qt::ControlModifier, lines},
        {"duplicate line", atLineLimit, inLastLine, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, lines},
        {"a letter after the last line", atLineLimit, end, Qt::Key_Z, {}, lines},
        {"a letter in the last line", atLineLimit, inLastLine, Qt::Key_Z, {}, std::nullopt},
        {"a letter at the byte limit", atByteLimit, atByteLimit.size(), Qt::Key_Z, {}, bytes},
        {"Backspace at the byte limit", atByteLimit, atByteLimit.size(), Qt::Key_Backspace, {}, std::nullopt},
        {"a letter at the end of a line at its limit", atLineLength, maxLine, Qt::Key_Z, {}, line},
        {"a letter in the line after it", atLineLength, atLineLength.size(), Qt::Key_Z, {}, std::nullopt},
        {"a letter in a line kept from before over the limit", keptLine, keptLine.size(), Qt::Key_Z, {}, line},
        {"Backspace joining the line after it", atLineLength, maxLine + 1, Qt::Key_Backspace, {}, line},
        {"Delete joining it with the line after", atLineLength, maxLine, Qt::Key_Delete, {}, line},
        {"Ctrl+Delete joining it with the next word", atLineLength, maxLine, Qt::Key_Delete, Qt::ControlModifier,
         line},
        {"Ctrl+Backspace at the start of the line after it", atLineLength, maxLine + 1, Qt::Key_Backspace,
         Qt::ControlModifier, line},
        {"Backspace in the line after it", atLineLength, atLineLength.size(), Qt::Key_Backspace, {}, std::nullopt},
    };
    QWidget window;
    editor.setParent(&window);
    const auto detach = qScopeGuard([this] { editor.setParent(nullptr); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectKeyRefusedOrTaken(window, c.text, c.caret, [&] { QTest::keyClick(&editor, c.key, c.modifiers); },
                                c.message);
    }
    // A selection that holds the line feed, taken away by key or by the
    // Edit menu's Cut, joins the lines as well; one that also takes some of
    // the long line leaves a line within the limit.
    const struct {
        const char *name;
        TextRange selected;
        std::function<void()> deletion;
        std::optional<QString> message;
    } selections[] = {
        {"Backspace", {maxLine, 1}, [&] { QTest::keyClick(&editor, Qt::Key_Backspace); }, line},
        {"Ctrl+X", {maxLine, 1}, [&] { QTest::keyClick(&editor, Qt::Key_X, Qt::ControlModifier); }, line},
        {"the Cut slot", {maxLine, 1}, [&] { QMetaObject::invokeMethod(&editor, "cut"); }, line},
        {"the context menu's Cut", {maxLine, 1}, [&] { triggerContextMenuAction(QStringLiteral("edit-cut")); }, line},
        {"the context menu's Delete", {maxLine, 1}, [&] { triggerContextMenuAction(QStringLiteral("edit-delete")); },
         line},
        {"the context menu's Delete with letters of the long line", {maxLine - 3, 4},
         [&] { triggerContextMenuAction(QStringLiteral("edit-delete")); }, std::nullopt},
        {"Backspace with letters of the long line", {maxLine - 3, 4},
         [&] { QTest::keyClick(&editor, Qt::Key_Backspace); }, std::nullopt},
    };
    for (const auto &c : selections) {
        SCOPED_TRACE(c.name);
        expectKeyRefusedOrTaken(window, atLineLength, 0, [&] {
            editor.setSelection(c.selected);
            c.deletion();
        }, c.message);
    }
    // A line break that leaves the kept line shorter, if still over, goes in.
    load(keptLine, {5, 0});
    QSignalSpy refused(&editor, &MarkupTextEditor::textRefused);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.exactText(), keptLine.left(5) + QLatin1Char('\n') + keptLine.mid(5));
    EXPECT_EQ(refused.count(), 0);
}

// A key that would put one mark more than the limit on a letter is refused
// with the limit's message, wherever the caret stands in the letter's
// marks; a letter below the limit takes it. A run over the limit that a note
// kept from before holds stops no key that leaves it no longer.
TEST_F(EditorFixture, AMarkPastTheLimitOnALetterIsRefused)
{
    const qsizetype most = TextLimit::maximumMarks;
    const QString acute(QChar(0x0301));
    const QString full = QLatin1Char('e') + acute.repeated(most);
    const QString kept = QLatin1Char('e') + acute.repeated(most + 10);
    const QString marks = QStringLiteral("Text stacked with more than 30 combining marks on one letter");
    const struct {
        const char *name;
        QString text;
        qsizetype caret;
        QString typed;
        std::optional<QString> message;
        // Where the typing goes, when not at the caret as put.
        std::optional<qsizetype> typedAt;
    } cases[] = {
        {"after the last mark", full, full.size(), acute, marks, std::nullopt},
        // A caret put amid the marks goes to the letter's start.
        {"amid the marks", full, most / 2, acute, std::nullopt, 0},
        {"a mark outside the first plane", full, full.size(), QStringLiteral("\U0001D167"), marks, std::nullopt},
        {"on a letter with one fewer", full.chopped(1), full.size() - 1, acute, std::nullopt, std::nullopt},
        {"a letter after a full one", full, full.size(), QStringLiteral("x"), std::nullopt, std::nullopt},
        {"a mark on the next letter", full + QLatin1Char('x'), full.size() + 1, acute, std::nullopt, std::nullopt},
        {"a letter after a run kept from before", kept, kept.size(), QStringLiteral("x"), std::nullopt, std::nullopt},
        {"a mark on a run kept from before", kept, kept.size(), acute, marks, std::nullopt},
    };
    QWidget window;
    editor.setParent(&window);
    const auto detach = qScopeGuard([this] { editor.setParent(nullptr); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole scalar as the key's text, as a keyboard layout sends it.
        const auto typeScalar = [&] {
            QTest::sendKeyEvent(QTest::Press, &editor, Qt::Key_unknown, c.typed, {});
            QTest::sendKeyEvent(QTest::Release, &editor, Qt::Key_unknown, c.typed, {});
        };
        const qsizetype at = c.typedAt.value_or(c.caret);
        expectKeyRefusedOrTaken(window, c.text, c.caret, typeScalar, c.message,
                                c.text.left(at) + c.typed + c.text.mid(at));
    }
}

// A note kept from before the limit with more marks on a letter than it may
// carry loads whole, its run cut for the layout into pieces it shapes on
// their own; the next note without such a run is laid out as it comes.
TEST_F(EditorFixture, ANoteWithALetterOverTheMarkLimitLoadsWholeCutForTheLayout)
{
    const qsizetype most = TextLimit::maximumMarks;
    const QString over = QStringLiteral("# kept\n") + QLatin1Char('e') + QString(2 * most + 5, QChar(0x0301)) + QStringLiteral(" x");
    load(over);
    EXPECT_TRUE(editor.exactText() == over);
    const auto cutsOf = [this](int line) {
        std::vector<int> starts;
        for (const QTextLayout::FormatRange &range : editor.drawnFormats(editor.document()->findBlockByNumber(line)))
            if (range.format.isEmpty())
                starts.push_back(range.start);
        return starts;
    };
    EXPECT_EQ(cutsOf(1), (std::vector<int>{int(most) + 1, 2 * int(most) + 1}));
    EXPECT_TRUE(cutsOf(0).empty());

    const QString within = QStringLiteral("# kept\n") + QLatin1Char('e') + QString(most, QChar(0x0301)) + QStringLiteral("\n");
    load(within);
    EXPECT_TRUE(editor.exactText() == within);
    EXPECT_TRUE(editor.drawnFormats(editor.document()->findBlockByNumber(1)).isEmpty());
}

// A line of marks on characters that take no room is cut for the layout
// into pieces it shapes on their own, loaded or pasted; a line of ordinary
// text is not cut.
TEST_F(EditorFixture, MarksOnCharactersThatTakeNoRoomAreCutForTheLayoutHoweverTheyCameIn)
{
    const QString pairs = (QString(QChar(0x200B)) + QChar(0x0301)).repeated(4 * ZeroWidthMarks::span);
    const auto rangesOf = [this](int line) {
        std::vector<std::pair<int, int>> ranges;
        for (const QTextLayout::FormatRange &range : editor.drawnFormats(editor.document()->findBlockByNumber(line)))
            if (range.format.isEmpty())
                ranges.emplace_back(range.start, range.length);
        return ranges;
    };
    const auto cutsOf = [](const QString &line) {
        std::vector<std::pair<int, int>> ranges;
        for (const ZeroWidthMarks::Cut &cut : ZeroWidthMarks::cuts(line))
            ranges.emplace_back(int(cut.position), int(cut.length));
        return ranges;
    };
    const QString marked = QStringLiteral("- ") + pairs;
    load(QStringLiteral("plain words\n") + marked);
    EXPECT_EQ(rangesOf(1), cutsOf(marked));
    EXPECT_GE(rangesOf(1).size(), 2u);
    EXPECT_TRUE(rangesOf(0).empty());

    load(QStringLiteral("plain words\n"), TextRange{12, 0});
    auto *pasted = new QMimeData;
    pasted->setText(pairs);
    QApplication::clipboard()->setMimeData(pasted);
    editor.paste();
    EXPECT_EQ(rangesOf(1), cutsOf(pairs));
    EXPECT_FALSE(rangesOf(1).empty());
}

// A line that is one character however long (Hangul vowel letters run
// together) is cut into pieces the layout shapes on its own and may break
// between, and a line of characters that no installed font draws (such
// letters and Tibetan stacks here) is shaped without a search of every font
// for them, loaded or pasted; the lines of its layout fit the view unless
// one holds a single piece. A line of ordinary text gets neither.
TEST_F(EditorFixture, ALineThatIsOneCharacterOrThatNoFontDrawsIsShapedInPiecesWithoutAFontSearch)
{
    QString vowels;
    for (qsizetype i = 0; vowels.size() < LongWords::longest + 1000; ++i)
        vowels.append(QChar(char16_t(0x1161 + i % 21)));
    QString stacks;
    for (int stack = 0; stack < 200; ++stack) {
        stacks.append(QChar(char16_t(0x0F40 + stack % 20)));
        for (char16_t subjoined = 0x0F90; subjoined < 0x0F98; ++subjoined)
            stacks.append(QChar(subjoined));
    }
    const QFont font = editor.document()->defaultFont();
    // The tests see only the fonts the project installs.
    ASSERT_FALSE(FontCoverage::isDrawn(0x1161, font));
    ASSERT_FALSE(FontCoverage::isDrawn(0x0F40, font));

    const auto blockOf = [this](int line) { return editor.document()->findBlockByNumber(line); };
    const auto cutsOf = [this, &blockOf](int line) {
        std::vector<std::pair<int, int>> ranges;
        for (const QTextLayout::FormatRange &range : editor.drawnFormats(blockOf(line)))
            if (range.format.isEmpty())
                ranges.emplace_back(range.start, range.length);
        return ranges;
    };
    const auto unmergedOf = [this, &blockOf](int line) {
        std::vector<std::pair<int, int>> ranges;
        for (const QTextLayout::FormatRange &range : editor.drawnFormats(blockOf(line)))
            if (range.format.fontStyleStrategy() == QFont::NoFontMerging)
                ranges.emplace_back(range.start, range.length);
        return ranges;
    };
    const auto expectedCuts = [](const QString &line) {
        std::vector<std::pair<int, int>> ranges;
        for (const LongClusters::Cut &cut : LongClusters::cuts(line))
            ranges.emplace_back(int(cut.position), int(cut.length));
        return ranges;
    };
    const std::vector<std::pair<int, int>> none;

    editor.resize(600, 400);
    editor.show();
    load(QStringLiteral("plain words\n") + vowels + QStringLiteral("\n") + stacks);
    EXPECT_TRUE(editor.drawnFormats(blockOf(0)).isEmpty());
    EXPECT_EQ(cutsOf(1), expectedCuts(vowels));
    EXPECT_GE(cutsOf(1).size(), 2u);
    EXPECT_EQ(unmergedOf(1), (std::vector<std::pair<int, int>>{{0, int(vowels.size())}}));
    EXPECT_EQ(cutsOf(2), none);
    EXPECT_EQ(unmergedOf(2), (std::vector<std::pair<int, int>>{{0, int(stacks.size())}}));

    const QTextBlock line = blockOf(1);
    editor.document()->documentLayout()->blockBoundingRect(line);
    const QTextLayout *lines = line.layout();
    ASSERT_GT(lines->lineCount(), 1);
    for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine shown = lines->lineAt(i);
        EXPECT_TRUE(shown.naturalTextWidth() <= editor.viewport()->width() || shown.textLength() <= LongClusters::piece)
            << "line " << i << " of " << shown.textLength() << " units, " << shown.naturalTextWidth() << " wide";
    }

    load(QStringLiteral("plain words\n"), TextRange{12, 0});
    auto *pasted = new QMimeData;
    pasted->setText(vowels);
    QApplication::clipboard()->setMimeData(pasted);
    editor.paste();
    EXPECT_EQ(cutsOf(1), expectedCuts(vowels));
    EXPECT_EQ(unmergedOf(1), (std::vector<std::pair<int, int>>{{0, int(vowels.size())}}));
}

// A letter with the most marks the text limit takes is drawn within its
// own line: nothing of it over the line above or the title over the text.
TEST_F(EditorFixture, MarksOnALetterStayOnTheirLine)
{
    const QString marked = QStringLiteral("a") + QString(int(TextLimit::maximumMarks), QChar(0x0301));
    // A family that stacks the marks (DejaVu Sans Mono draws them all in
    // one place).
    editor.setEditorFont(QStringLiteral("DejaVu Sans"), 16);
    editor.setTitle(QStringLiteral("Title"));
    editor.resize(400, 300);
    editor.show();
    // No caret, which blinks.
    editor.setCursorWidth(0);
    for (const bool onFirst : {true, false}) {
        SCOPED_TRACE(onFirst ? "marks on the first line" : "marks on the second line");
        // Everything above the letter's line is drawn as it is for the
        // letter without marks: the title, and the line above down to its
        // baseline (its descenders share the room below it with the marks
        // of the line under it).
        const auto above = [this](const QString &text, int line) {
            load(text);
            int bound = editor.titleField()->geometry().bottom() + 1;
            if (line > 0) {
                const QTextBlock block = editor.document()->findBlockByNumber(line - 1);
                editor.document()->documentLayout()->blockBoundingRect(block);
                const QTextLayout *layout = block.layout();
                const QTextLine last = layout->lineAt(layout->lineCount() - 1);
                bound = int(layout->position().y() + last.y() + last.ascent()) - editor.verticalScrollBar()->value();
            }
            const QImage shot = editor.viewport()->grab().toImage();
            return shot.copy(0, 0, shot.width(), bound);
        };
        const QString plain = onFirst ? QStringLiteral("a\nwords") : QStringLiteral("words\na");
        const QString withMarks = onFirst ? marked + QStringLiteral("\nwords") : QStringLiteral("words\n") + marked;
        const QImage bare = above(plain, onFirst ? 0 : 1);
        ASSERT_GT(bare.height(), 20);
        EXPECT_TRUE(above(withMarks, onFirst ? 0 : 1) == bare);
    }
}

// Letters whose marks reach above their line's box (two marks on a
// capital) are drawn whole on every line: the first of a paragraph and the
// lines it wraps to, coloured or not, in the editor's fonts at two sizes,
// on every paper.
TEST_F(EditorFixture, StackedMarksAreDrawnWhole)
{
    const QStringList letters{QStringLiteral("\u1EA4"), QStringLiteral("\u1EAA"), QStringLiteral("\u1EC4"),
                              QStringLiteral("\u1E4E"), QStringLiteral("A\u0308\u0301")};
    QString marked;
    QString bare;
    for (int i = 0; i < 6; ++i) {
        for (const QString &letter : letters) {
            marked += letter + QStringLiteral("p ");
            bare += QStringLiteral("Ap ");
        }
    }
    // A line of its own, and one the editor colours.
    marked += QStringLiteral("\n") + letters.last() + QStringLiteral("p\n- ") + letters.first();
    bare += QStringLiteral("\nAp\n- A");
    // The last line in a colour of its own, as the editor colours a task.
    const auto styles = [](const QString &text) {
        QList<LineStyle> lines(text.count(QLatin1Char('\n')) + 1);
        lines.last() = {0, int(text.size() - text.lastIndexOf(QLatin1Char('\n')) - 1), ThemeRoles::task,
                        LineStyle::Font::none, {}};
        return lines;
    };
    editor.resize(300, 500);
    editor.show();
    editor.setCursorWidth(0);
    for (const QString &family : {QString(), QStringLiteral("DejaVu Sans")}) {
        for (const int size : {12, 16}) {
            editor.setEditorFont(family, size);
            const QFont font = editor.document()->defaultFont();
            for (const PaperStyle paper : {PaperStyle::none, PaperStyle::lined, PaperStyle::graph, PaperStyle::dotted,
                                           PaperStyle::dashed, PaperStyle::dashedGrid}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2, paper %3").arg(font.family()).arg(size).arg(int(paper)).toStdString());
                editor.setPaperStyle(paper);
                editor.loadText(bare, styles(bare));
                const QImage plain = editor.viewport()->grab().toImage();
                editor.loadText(marked, styles(marked));
                const QImage shot = editor.viewport()->grab().toImage();
                ASSERT_EQ(shot.size(), plain.size());
                int lines = 0;
                int tall = 0;
                // Where the marks of the line above may reach down to.
                qreal above = 0;
                for (QTextBlock block = editor.document()->firstBlock(); block.isValid(); block = block.next()) {
                    editor.document()->documentLayout()->blockBoundingRect(block);
                    const QTextLayout *layout = block.layout();
                    for (int i = 0; i < layout->lineCount(); ++i) {
                        const QTextLine line = layout->lineAt(i);
                        const int start = line.textStart();
                        const qreal baseline = layout->position().y() + line.y() + line.ascent()
                            - editor.verticalScrollBar()->value();
                        const qreal from = std::exchange(above, baseline);
                        // The line's first marked letter.
                        const QString shown = block.text().mid(start, line.textLength());
                        qsizetype at = -1;
                        auto found = letters.end();
                        for (auto letter = letters.begin(); letter != letters.end(); ++letter) {
                            const qsizetype index = shown.indexOf(*letter);
                            if (index >= 0 && (at < 0 || index < at)) {
                                at = index;
                                found = letter;
                            }
                        }
                        if (found == letters.end())
                            continue;
                        ++lines;
                        const int expected = test::inkAbove(font, *found);
                        tall += int(expected > line.ascent() + 2);
                        // The letter's columns, and the topmost row in which
                        // the marked letter differs from the bare one.
                        const int left = int(layout->position().x() + line.cursorToX(start + int(at)));
                        const int right =
                            int(std::ceil(layout->position().x() + line.cursorToX(start + int(at + found->size()))));
                        const int top =
                            test::topmostDifference(shot, plain, left, right, int(std::ceil(from)), int(baseline));
                        EXPECT_LE(top, baseline - expected + 1.5)
                            << "block " << block.blockNumber() << " line " << i << " letter " << found->toStdString();
                        if (block.next().isValid())
                            continue;
                        // On the coloured line, the marks take the letter's
                        // colour: over the line's top, where nothing else
                        // is coloured, as saturated a pixel of its hue as in
                        // the letter.
                        const int lineTop = int(layout->position().y() + line.y()) - editor.verticalScrollBar()->value();
                        const auto mostSaturated = [&](int fromY, int toY) {
                            QColor most(Qt::white);
                            for (int y = fromY; y < toY; ++y) {
                                for (int x = left; x < right; ++x) {
                                    const QColor c(shot.pixel(x, y));
                                    if (c.hsvSaturation() > most.hsvSaturation())
                                        most = c;
                                }
                            }
                            return most;
                        };
                        const QColor body = mostSaturated(lineTop + 1, int(baseline));
                        const QColor marks = mostSaturated(top, lineTop);
                        ASSERT_GT(body.hsvSaturation(), 60);
                        EXPECT_GT(marks.hsvSaturation(), 60);
                        EXPECT_LT(std::abs(marks.hsvHue() - body.hsvHue()), 20);
                    }
                }
                EXPECT_GT(lines, 3);
                // Letters that do reach out of their line's box.
                EXPECT_GT(tall, 0);
            }
        }
    }
}

// A title of letters with two marks is drawn whole, at two sizes.
TEST_F(EditorFixture, StackedMarksOfTheTitleAreDrawnWhole)
{
    editor.resize(400, 300);
    editor.show();
    editor.setCursorWidth(0);
    const QString letter = QStringLiteral("\u1E4E");
    for (const int size : {12, 20}) {
        SCOPED_TRACE(size);
        editor.setEditorFont(QString(), size);
        const NoteTitleField *field = editor.titleField();
        const auto shot = [this](const QString &title) {
            editor.setTitle(title);
            return editor.viewport()->grab().toImage();
        };
        const QImage plain = shot(QStringLiteral("Op"));
        const QImage shown = shot(letter + QStringLiteral("p"));
        const QTextLayout *layout = field->document()->firstBlock().layout();
        ASSERT_GT(layout->lineCount(), 0);
        const QPoint corner = field->viewport()->mapTo(editor.viewport(), QPoint(0, 0));
        const qreal baseline = corner.y() + layout->position().y() + layout->lineAt(0).ascent();
        const int expected = test::inkAbove(field->font(), letter);
        ASSERT_GT(expected, layout->lineAt(0).ascent() + 2);
        const int left = corner.x() + int(layout->position().x());
        const int right = left + int(std::ceil(QFontMetricsF(field->font()).horizontalAdvance(letter))) + 1;
        const int top = test::topmostDifference(shown, plain, left, right, 0, int(baseline));
        EXPECT_LE(top, baseline - expected + 1.5);
    }
}

// Every line wraps within the view, however short the stretch without a
// place to break: a word, or one long character (Hangul vowel letters,
// emoji joined by zero-width joiners), wider than the view but too short to
// make the text wrap anywhere.
TEST_F(EditorFixture, ALineWiderThanTheViewWrapsWithinIt)
{
    QString joined;
    while (joined.size() < 450)
        joined += QString::fromUcs4(U"\U0001F468\u200D");
    const std::vector<std::pair<const char *, QString>> lines{
        {"word", QString(300, QLatin1Char('x'))},
        {"Hangul vowel letters", QString(300, QChar(0x1161))},
        {"joined emoji", joined},
        {"words, then a word", QStringLiteral("a few words ") + QString(300, QLatin1Char('y'))},
    };
    editor.resize(400, 300);
    editor.show();
    for (const auto &[name, line] : lines) {
        ASSERT_LT(line.size(), LongWords::longest) << name;
        load(QStringLiteral("# Title\n") + line);
        const QTextBlock block = editor.document()->lastBlock();
        editor.document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout *laid = block.layout();
        EXPECT_GT(laid->lineCount(), 1) << name;
        for (int i = 0; i < laid->lineCount(); ++i) {
            const QTextLine shown = laid->lineAt(i);
            EXPECT_TRUE(shown.naturalTextWidth() <= editor.viewport()->width()
                        || shown.textLength() <= LongClusters::piece)
                << name << ": line " << i << " of " << shown.textLength() << " units, " << shown.naturalTextWidth()
                << " wide";
        }
    }
}

// Each paragraph runs in its own direction: a right-to-left line that is
// loaded, typed, pasted or brought back by undo into a left-to-right text is
// laid out right to left, and the lines around it keep their direction.
TEST_F(EditorFixture, RightToLeftLinesRunRightToLeftHoweverTheyCameIn)
{
    const QString hebrew = QStringLiteral("+ \u05e9\u05dc\u05d5\u05dd");
    const auto direction = [&](int line) { return editor.document()->findBlockByNumber(line).textDirection(); };
    const auto endOfLine = [&](int line) {
        const QTextBlock block = editor.document()->findBlockByNumber(line);
        return TextRange{block.position() + block.length() - 1, 0};
    };

    load(QStringLiteral("# Plan\n") + hebrew);
    EXPECT_EQ(direction(0), Qt::LeftToRight);
    EXPECT_EQ(direction(1), Qt::RightToLeft);

    load(QStringLiteral("# Plan\n+ task"), endOfLine(1));
    EXPECT_EQ(direction(1), Qt::LeftToRight);
    QTest::keyClick(&editor, Qt::Key_Return);
    type(hebrew);
    EXPECT_EQ(editor.exactText(), QStringLiteral("# Plan\n+ task\n") + hebrew);
    EXPECT_EQ(direction(2), Qt::RightToLeft);
    EXPECT_EQ(direction(1), Qt::LeftToRight);

    load(QStringLiteral("# Plan\n+ task"), endOfLine(1));
    auto *pasted = new QMimeData;
    pasted->setText(QStringLiteral("\n") + hebrew);
    QApplication::clipboard()->setMimeData(pasted);
    editor.paste();
    EXPECT_EQ(direction(2), Qt::RightToLeft);

    // Loaded with the right-to-left line, which is deleted and brought back.
    load(QStringLiteral("+ task\n") + hebrew);
    load(QStringLiteral("+ task\nx"), endOfLine(1));
    QTest::keyClick(&editor, Qt::Key_Backspace);
    type(hebrew);
    EXPECT_EQ(direction(1), Qt::RightToLeft);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(direction(1), Qt::RightToLeft);
    EXPECT_EQ(direction(0), Qt::LeftToRight);
}

} // namespace
