/*
 * Checks how a MarkupTextEditorCoordinator keeps an EditorViewModel and a MarkupTextEditor in
 * step. User input goes through real key, paste and drop events into the editor and must reach the
 * model, while notes, texts, titles and settings changed on the model side must appear in the
 * editor with the expected caret, undo history and colours. The tests share a fixture that builds
 * the whole chain over a temporary folder; a second fixture adds prefix and callout settings for
 * the colour tests. Some updates arrive through the event loop and the sync pass ends later still,
 * so the points where a test turns the loop, or leaves it alone, are part of what it checks.
 */
#include "editor/widgets/MarkupTextEditorCoordinator.h"

#include "editor/EditorViewModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "editor/widgets/NoteTitleField.h"
#include "platform/ApplicationAppearance.h"
#include "platform/Clock.h"
#include "platform/DesktopAppearance.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"
#include "TessalyCore/CalloutColorPalette.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include "Contrast.h"
#include "FixedAppearance.h"
#include "PixelSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Members are built in declaration order and destroyed in reverse. The folder comes first because
// the settings and database files live in it, and the coordinator last, so it goes while the
// model, editor and context it was given still exist.
struct CoordinatorFixture : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    WindowContext context{db, settings};
    EditorViewModel model{context};
    MarkupTextEditor editor;
    MarkupTextEditorCoordinator coordinator{model, editor, context};

    // Saves the note before loading it, so the model works on a note the database already holds.
    // The single turn of the event loop delivers queued updates but does not wait for a sync pass;
    // tests that depend on one wait for it themselves.
    Note open(const QString &title, const QString &text)
    {
        Note note(title, db.clock());
        note.rawText = text;
        db.saveNote(note);
        model.loadNote(note);
        QCoreApplication::processEvents();
        return note;
    }
};

TEST_F(CoordinatorFixture, ShowsALoadedNoteWithTheCaretAtTheStartAndNoHistory)
{
    // The mixed line ending is deliberate: a QTextDocument stores blocks rather than line break
    // characters, so getting "\r\n" back shows that the editor remembers the original ending.
    open(QStringLiteral("First"), QStringLiteral("a\r\nb"));
    EXPECT_EQ(editor.exactText(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(editor.titleField()->toPlainText(), QStringLiteral("First"));
    EXPECT_EQ(editor.selection(), (TextRange{0, 0}));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
}

TEST_F(CoordinatorFixture, UserEditsReachTheModelAndTheUpdateLeavesTheCaretAlone)
{
    open(QStringLiteral("Note"), QStringLiteral("one\ntwo"));
    editor.setSelection({7, 0});
    EXPECT_EQ(model.cursorLine(), 1);
    QTest::keyClicks(&editor, QStringLiteral("!"));
    // QTextEdit by itself answers Shift+Return with a line separator inside the same block. Here
    // it has to give a plain "\n", which the model then counts as a new line.
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(model.text(), QStringLiteral("one\ntwo!\n"));
    EXPECT_EQ(model.cursorLine(), 2);
    // Lets any update the edit caused come back from the model. The caret must still stand at 9,
    // which is 7 plus "!" plus the line break, and the history must survive; setting the text
    // afresh would lose both.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.selection(), (TextRange{9, 0}));
    EXPECT_TRUE(editor.document()->isUndoAvailable());
}

TEST_F(CoordinatorFixture, AnotherNoteClearsTheHistoryEvenWithTheSameText)
{
    open(QStringLiteral("First"), QStringLiteral("same"));
    editor.setSelection({4, 0});
    // Typing makes the shown text "same typed", exactly the text of the note opened next. A
    // coordinator that compared only texts would see nothing to do and would keep the first note's
    // undo steps.
    QTest::keyClicks(&editor, QStringLiteral(" typed"));
    open(QStringLiteral("Second"), QStringLiteral("same typed"));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
    EXPECT_EQ(editor.selection(), (TextRange{0, 0}));
    // With the history gone the undo has nothing to take back. Had it survived, this key would
    // turn the second note's text into "same".
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("same typed"));
}

TEST_F(CoordinatorFixture, TextReplacedByTheModelIsOneStepWithTheSelectionKept)
{
    open(QStringLiteral("Note"), QStringLiteral("keep\nold line\nkeep"));
    // Selects the second "keep", which starts at 14: 5 characters for "keep\n" and 9 for "old
    // line\n".
    editor.setSelection({14, 4});
    model.setText(QStringLiteral("keep\nnew longer line\nkeep"));
    // Shown at once, so that a key typed now edits the new text.
    EXPECT_EQ(editor.exactText(), QStringLiteral("keep\nnew longer line\nkeep"));
    // "new longer line" has 15 characters where "old line" had 8, so the selection behind the
    // change moves by 7, from 14 to 21, and still covers the second "keep".
    EXPECT_EQ(editor.selection(), (TextRange{21, 4}));
    // One undo must restore the old text and leave nothing further to undo, which shows that the
    // replacement was a single step and that loading the note added none.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("keep\nold line\nkeep"));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
    // The undo is a user edit like any other.
    EXPECT_EQ(model.text(), QStringLiteral("keep\nold line\nkeep"));
}

TEST_F(CoordinatorFixture, KeysTypedRightAfterANoteIsOpenedEditThatNote)
{
    open(QStringLiteral("Empty"), QString());
    // Does by hand what open() does, but without its turn of the event loop, because the moment
    // before that turn is what is tested here.
    Note second(QStringLiteral("Second"), db.clock());
    second.rawText = QStringLiteral("second text");
    db.saveNote(second);
    model.loadNote(second);
    // No turn of the event loop between the load and the key.
    editor.setSelection({11, 0});
    // If the editor still showed the empty first note, this key would edit the wrong text and the
    // model would receive "!" instead of "second text!".
    QTest::keyClicks(&editor, QStringLiteral("!"));
    EXPECT_EQ(model.noteId(), second.id);
    EXPECT_EQ(model.text(), QStringLiteral("second text!"));
    // The opened text is the start of the history, not the previous note's.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("second text"));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
}

TEST_F(CoordinatorFixture, TheTitleIsBoundBothWaysAndReturnMovesToTheText)
{
    editor.show();
    // Keyboard focus needs an active window; without it hasFocus() below would be false whatever
    // the Return key did.
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    open(QStringLiteral("Plan"), QStringLiteral("text"));
    NoteTitleField *title = editor.titleField();
    title->setFocus();
    title->moveCursor(QTextCursor::End);
    QTest::keyClicks(title, QStringLiteral(" B"));
    EXPECT_EQ(model.noteTitle(), QStringLiteral("Plan B"));
    // The new title may come back from the model as an update. It must leave the field as typed,
    // neither doubling nor resetting it.
    QCoreApplication::processEvents();
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Plan B"));

    // Return is taken as a move to the text. The title gets no line break, and the key does not
    // carry on into the editor, whose text stays "text".
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Plan B"));
    EXPECT_TRUE(editor.hasFocus());
    EXPECT_EQ(editor.exactText(), QStringLiteral("text"));

    model.setNoteTitle(QStringLiteral("Renamed"));
    QCoreApplication::processEvents();
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Renamed"));
}

TEST_F(CoordinatorFixture, ALongTitleWrapsAndPushesTheTextDownWithoutEverBeingAnUndoStep)
{
    const QString longTitle = QStringLiteral("A title long enough to wrap over several lines of the narrow editor");
    editor.resize(400, 300);
    editor.show();
    // Makes a new cursor at the start of the document on each call, so it measures where the first
    // text line stands now. The comparisons with the title field's bottom edge show that the two
    // do not overlap.
    const auto textTop = [&] { return editor.cursorRect(QTextCursor(editor.document())).top(); };
    open(QStringLiteral("Short"), QStringLiteral("text"));
    const qreal shortInset = editor.titleInsetHeight();
    const int shortTextTop = textTop();
    EXPECT_GE(shortTextTop, editor.titleField()->geometry().bottom());

    open(longTitle, QStringLiteral("text"));
    // Both notes have the same text, so the greater inset and the lower first line come from the
    // title alone.
    EXPECT_GT(editor.titleInsetHeight(), shortInset);
    EXPECT_GT(textTop(), shortTextTop);
    EXPECT_GE(textTop(), editor.titleField()->geometry().bottom());
    EXPECT_FALSE(editor.document()->isUndoAvailable());

    // While the text has a history the title's room stays, and the text's
    // undo steps stay the text's.
    editor.setSelection({4, 0});
    QTest::keyClicks(&editor, QStringLiteral("!"));
    model.setNoteTitle(longTitle + QStringLiteral(" and then some more words to wrap once again"));
    QCoreApplication::processEvents();
    EXPECT_GE(textTop(), editor.titleField()->geometry().bottom());
    // "!" is the only step the text should have. If making room for the longer title had added
    // one, this undo would take back that step instead, or undo would still be available
    // afterwards.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("text"));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
}

// Making room for a title changes the document's format, which QTextEdit
// reports like an edit: taken for one, it wrote the text still shown into
// the model.
TEST_F(CoordinatorFixture, RoomForATitleOrAFontIsNoEditOfTheText)
{
    // The narrow width makes the long title wrap while "Short" fits on one line, so opening the
    // second note really changes the space kept for the title.
    editor.resize(400, 300);
    editor.show();
    open(QStringLiteral("Short"), QStringLiteral("first note's text"));
    // The next note's title is shown before its text, and needs more room.
    open(QStringLiteral("A title long enough to wrap over several lines of the narrow editor"),
         QStringLiteral("second note's text"));
    EXPECT_EQ(model.text(), QStringLiteral("second note's text"));
    EXPECT_EQ(editor.exactText(), QStringLiteral("second note's text"));

    // A new font re-sizes the title while the model's next text waits for
    // the update.
    model.setText(QStringLiteral("changed from outside"));
    settings.setNumber(QStringLiteral("editorFontSize"), 22);
    // Checked before the event loop turns, so that a write back into the model caused by the new
    // font would show here and not be hidden by a later update.
    EXPECT_EQ(model.text(), QStringLiteral("changed from outside"));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.exactText(), QStringLiteral("changed from outside"));
}

TEST_F(CoordinatorFixture, DroppedMediaFilesBecomeMediaLinesInTheVaultAsOneUndoStep)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
    // Gives the context a vault folder, since dropped media is copied into the vault's media
    // folder and the lines inserted in the text refer to that copy.
    context.setVault(std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")),
                                                    std::make_shared<WriteEchoTracker>()));
    QList<QUrl> urls;
    // Two media names around one that is not, with a capital extension in the last. The files hold
    // only the word "data", so they cannot be recognised by their contents. Each QFile closes at
    // the end of its pass, which puts the bytes on disk before the drop.
    for (const QString &name : {QStringLiteral("a.png"), QStringLiteral("notes.txt"), QStringLiteral("b.GIF")}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
        urls.push_back(QUrl::fromLocalFile(file.fileName()));
    }
    editor.resize(400, 300);
    editor.show();
    open(QStringLiteral("Note"), QStringLiteral("ab\ncd"));
    editor.setSelection({1, 0});

    QMimeData data;
    data.setUrls(urls);
    QTextCursor target(editor.document());
    target.setPosition(1);
    // Position 1 lies between "a" and "b", so the drop has to split the line. The point is in
    // viewport coordinates, which is why both events are sent to the viewport and not to the
    // editor.
    const QPoint at = editor.cursorRect(target).center();
    // The event keeps only a pointer to the mime data, so the data must live until both events
    // have been handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    // "a" keeps its line, each media file gets a line of its own in the order dropped, and "b"
    // begins a new line. notes.txt leaves no line, and ".GIF" is written in small letters. The
    // captured names are looked up on disk next.
    const QRegularExpression expected(QStringLiteral("^a\n@ media/([a-z-]+\\.png)\n@ media/([a-z-]+\\.gif)\nb\ncd$"));
    const QRegularExpressionMatch match = expected.match(editor.exactText());
    ASSERT_TRUE(match.hasMatch()) << editor.exactText().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("vault/media/")) + match.captured(1)));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("vault/media/")) + match.captured(2)));
    EXPECT_EQ(model.text(), editor.exactText());
    EXPECT_EQ(editor.selection(), (TextRange{editor.exactText().size() - 4, 0})); // before "b\ncd"

    // The line breaks and both media lines must go with one undo, back to "ab\ncd", with no step
    // left.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("ab\ncd"));
    EXPECT_FALSE(editor.document()->isUndoAvailable());
}

TEST(MarkupTextEditorCoordinatorLifetime, TheEditorKeepsWorkingAfterItsCoordinatorIsGone)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    WindowContext context(db, settings);
    EditorViewModel model(context);
    MarkupTextEditor editor;
    // Builds a coordinator and destroys it at once, so whatever it connected or installed in the
    // editor has been through its destructor before the editor is used.
    std::make_unique<MarkupTextEditorCoordinator>(model, editor, context).reset();
    editor.loadText(QStringLiteral("one\ntwo"));
    // The shortcut deletes the line with the caret. With the caret at the start of "one\ntwo" that
    // leaves "two", so the editor's own commands do not depend on a living coordinator.
    QTest::keyClick(&editor, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.exactText(), QStringLiteral("two"));
}

TEST(NoteTitleField, PastedLineBreaksBecomeSpaces)
{
    // Covers the breaks "\r\n", "\n", "\r", the line separator (0x2028) and the paragraph
    // separator (0x2029). "\r\n" counts as one break and gives one space, not two.
    EXPECT_EQ(NoteTitleField::withoutLineBreaks(QStringLiteral("a\r\nb\nc\rd") + QChar(0x2028) + QStringLiteral("e")
                                                + QChar(0x2029) + QStringLiteral("f")),
              QStringLiteral("a b c d e f"));
    NoteTitleField field;
    // Goes through the real clipboard and replaces its contents, to show that paste() applies the
    // same rule as the static function.
    QApplication::clipboard()->setText(QStringLiteral("two\nlines"));
    field.paste();
    EXPECT_EQ(field.toPlainText(), QStringLiteral("two lines"));
}

} // namespace

namespace {

// Each block's display formats, as drawn: range, colour, bold, italic, size.
QStringList blockFormats(const MarkupTextEditor &editor)
{
    // Reads the formats the view draws with, not the document's character formats. A block without
    // ranges still adds an empty entry, so the index in the list is the line number. A heading "#
    // Plan" gives "0+6", then the colour with its alpha, then " bold 18px"; several ranges in a
    // block are joined by semicolons.
    QStringList blocks;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        QStringList ranges;
        for (const QTextLayout::FormatRange &range : editor.drawnFormats(block)) {
            const QTextCharFormat &f = range.format;
            ranges << QStringLiteral("%1+%2 %3%4%5%6")
                          .arg(range.start)
                          .arg(range.length)
                          .arg(f.foreground().color().name(QColor::HexArgb))
                          .arg(f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() == QFont::Bold ? " bold" : "")
                          .arg(f.fontItalic() ? " italic" : "")
                          .arg(f.hasProperty(QTextFormat::FontPixelSize)
                                   ? QStringLiteral(" %1px").arg(f.intProperty(QTextFormat::FontPixelSize))
                                   : QString());
        }
        blocks << ranges.join(QLatin1Char(';'));
    }
    return blocks;
}

// Runs its settings after the coordinator has been built, but before a note is opened. Multi-line
// blocks are switched on, no prefix is disabled, and a green callout "warn" is defined.
struct ColourFixture : CoordinatorFixture {
    void SetUp() override
    {
        settings.setBool(QStringLiteral("multiLineBlocksDisabled"), false);
        settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
        settings.setString(QStringLiteral("calloutDefinitions"),
                           QStringLiteral(R"([{"fontWeight":"regular","icon":"x","id":"warn","isBuiltIn":false,)"
                                          R"("isItalic":false,"name":"Warn","paletteColorId":"green"}])"));
        // Starts from the default mapping and adds only the callout's prefix, so "#", "+", "-",
        // "/" and the backtick keep their usual meaning. The result is dereferenced at once, so it
        // has to be a mapping that fromRawValue accepts.
        QJsonObject mapping = QJsonDocument::fromJson(PrefixMapping::defaults().rawValue().toUtf8()).object();
        mapping.insert(QStringLiteral("callout:warn"), QStringLiteral("|"));
        model.setPrefixMapping(*PrefixMapping::fromRawValue(QString::fromUtf8(QJsonDocument(mapping).toJson())));
    }

    // Asks the editor's theme at the time of the call. A string built from it before a theme
    // change keeps the old colour.
    QString colour(ThemeRoles::Role role) const { return editor.theme().color(role).name(QColor::HexArgb); }
};

} // namespace

TEST_F(ColourFixture, LinesAreColouredByTheirItemsAndADelimiterRecoloursTheLinesAfterIt)
{
    // One line per case: a task and a callout colour only their first character, a heading its
    // whole length, and plain lines nothing. The last line is a delimiter without a partner, which
    // is styled as a delimiter but does not turn other lines into code.
    open(QStringLiteral("N"), QStringLiteral("+ call Ann\n# Plan\n| careful\nx = 1\ny\n`"));
    const QColor green = TextStyles::toQColor(CalloutColorPalette::entry(QStringLiteral("green")).baseColor(false));
    const QString delimiter = QStringLiteral("0+1 ") + colour(ThemeRoles::code) + QStringLiteral(" italic 16px");
    EXPECT_EQ(blockFormats(editor),
              (QStringList{QStringLiteral("0+1 ") + colour(ThemeRoles::task),
                           QStringLiteral("0+6 ") + colour(ThemeRoles::heading) + QStringLiteral(" bold 18px"),
                           QStringLiteral("0+1 ") + green.name(QColor::HexArgb), QString(), QString(), delimiter}));

    // Typing an opening delimiter turns the lines up to the closing one into code.
    QTextCursor cursor(editor.document()->findBlockByNumber(3));
    // The caret goes to the start of "x = 1", so the backtick and Return put a new line above it
    // and leave that line unchanged. It must still be recoloured, along with "y", because of what
    // was typed before it.
    editor.setTextCursor(cursor);
    QTest::keyClicks(&editor, QStringLiteral("`"));
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_EQ(editor.exactText(), QStringLiteral("+ call Ann\n# Plan\n| careful\n`\nx = 1\ny\n`"));
    const QStringList typed = blockFormats(editor);
    EXPECT_EQ(typed.mid(3), (QStringList{delimiter, QStringLiteral("0+5 ") + colour(ThemeRoles::code),
                                         QStringLiteral("0+1 ") + colour(ThemeRoles::code), delimiter}));

    // Re-applying only the changed lines shows what applying every line does.
    editor.setTheme(Theme::named(QStringLiteral("dracula")));
    QCoreApplication::processEvents();
    EXPECT_NE(blockFormats(editor), typed);
    editor.setTheme(Theme::named(QString()));
    QCoreApplication::processEvents();
    EXPECT_EQ(blockFormats(editor), typed);
}

TEST_F(ColourFixture, AThemeChangeRecoloursEveryLineAlreadyDrawn)
{
    // Lines whose style sets a font (a heading, a comment) and one coloured
    // only; the caret on a plain line, as in a window just opened on a note.
    editor.setTheme(Theme::named(QStringLiteral("system-light")));
    open(QStringLiteral("N"), QStringLiteral("plain\n# Plan the week\n/ a comment to read\n+ call Ann"));
    editor.resize(600, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Whether the view shows the colour laid over the theme's background
    // (some roles are translucent).
    const auto shows = [this](const QColor &colour) {
        return test::holdsColour(editor.viewport()->grab().toImage(),
                                 test::over(colour, editor.theme().color(Theme::editorBackground)));
    };
    const ThemeRoles::Role roles[] = {ThemeRoles::heading, ThemeRoles::comment, ThemeRoles::task};
    // Drawn once in the first theme: the layout keeps the lines it drew.
    for (const ThemeRoles::Role role : roles)
        ASSERT_TRUE(shows(editor.theme().color(role))) << int(role);

    for (const char *id : {"system-dark", "system-light", "dracula"}) {
        SCOPED_TRACE(id);
        // A copy and not a reference, because the old colours are needed after setTheme.
        const Theme before = editor.theme();
        editor.setTheme(Theme::named(QString::fromLatin1(id)));
        QCoreApplication::processEvents();
        for (const ThemeRoles::Role role : roles) {
            SCOPED_TRACE(int(role));
            // If both themes had the same colour for a role, finding it on screen would not show
            // that the line was repainted.
            ASSERT_NE(before.color(role), editor.theme().color(role));
            EXPECT_TRUE(shows(editor.theme().color(role)));
            // A translucent colour over the new background may be a shade
            // of the edges of any glyph; an opaque one is not.
            if (before.color(role).alpha() == 255) {
                EXPECT_FALSE(shows(before.color(role)));
            }
        }
    }
}

TEST_F(ColourFixture, ColouringRaisesNoChangeAndAddsNoUndoStepOrDocumentFormat)
{
    open(QStringLiteral("N"), QStringLiteral("# Plan\n+ call Ann"));
    editor.moveCursor(QTextCursor::End);
    // Leaves a step in the history, so the later comparison would notice steps being removed as
    // well as added.
    QTest::keyClicks(&editor, QStringLiteral("x"));
    const int undoSteps = editor.document()->availableUndoSteps();
    QSignalSpy textChanged(&editor, &QTextEdit::textChanged);
    // QTextDocument reports format changes through this signal too, so a count of zero means that
    // the colours were not written into the document. The spies are made after the typing, which
    // would otherwise be counted.
    QSignalSpy contentsChange(editor.document(), &QTextDocument::contentsChange);

    editor.setTheme(Theme::named(QStringLiteral("dracula")));
    QCoreApplication::processEvents();

    ASSERT_EQ(editor.theme().id(), QStringLiteral("dracula"));
    EXPECT_EQ(blockFormats(editor)[0],
              QStringLiteral("0+6 ") + colour(ThemeRoles::heading) + QStringLiteral(" bold 18px"));
    EXPECT_EQ(textChanged.count(), 0);
    EXPECT_EQ(contentsChange.count(), 0);
    EXPECT_EQ(editor.document()->availableUndoSteps(), undoSteps);
    // Goes through every fragment of the document to confirm that none carries a text colour,
    // since such a colour would belong to the content and not just to its display.
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

TEST_F(ColourFixture, ItemsOfAnotherTextNeverColourTheTextShown)
{
    open(QStringLiteral("N"), QStringLiteral("`\nlet x = 1\n`"));
    QSignalSpy synced(&model, &EditorViewModel::syncPassFinished);
    // A QSignalSpy sees only signals sent after it was made, so the pass for this note has to end
    // after open() has returned.
    ASSERT_TRUE(synced.wait(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(model.lastProcessedText(), QStringLiteral("`\nlet x = 1\n`"));
    // Without items from the first text there would be nothing outdated to misapply, and the rest
    // of the test would pass for no reason.
    ASSERT_FALSE(model.lastHighlightItems().isEmpty());

    // The text changes from outside, as a reload or the remote media pass
    // changes it; the items of the last sync still describe the old lines.
    model.setText(QStringLiteral("plain\n+ call Ann\nmore"));
    QCoreApplication::processEvents();
    ASSERT_EQ(editor.exactText(), model.text());
    EXPECT_EQ(blockFormats(editor), (QStringList{QString(), QStringLiteral("0+1 ") + colour(ThemeRoles::task), QString()}));

    // The next sync brings the items of this text, which colour it alike.
    ASSERT_TRUE(synced.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.lastProcessedText(), model.text());
    EXPECT_EQ(blockFormats(editor), (QStringList{QString(), QStringLiteral("0+1 ") + colour(ThemeRoles::task), QString()}));
}

TEST_F(ColourFixture, CompletionColoursStayOnTheirLinesUntilTheNextSync)
{
    open(QStringLiteral("N"), QStringLiteral("+ call Ann\n- call Ann"));
    QSignalSpy synced(&model, &EditorViewModel::syncPassFinished);
    ASSERT_TRUE(synced.wait(10000));
    QCoreApplication::processEvents();
    const QString task = QStringLiteral("0+1 ") + colour(ThemeRoles::task);
    // The completion is coloured over its whole length, the 10 characters of "- call Ann", because
    // it matches the task above it. The task itself keeps only its marker coloured.
    const QString matched = QStringLiteral("0+10 ") + colour(ThemeRoles::completionSuccess);
    ASSERT_EQ(blockFormats(editor), (QStringList{task, matched}));

    // A line typed above them: the completion keeps its colour, and the
    // task that now has its line number keeps its own.
    editor.setSelection({0, 0});
    QTest::keyClick(&editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(blockFormats(editor), (QStringList{QString(), task, matched}));

    // The next sync agrees.
    ASSERT_TRUE(synced.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.completionResults(), (QMap<int, bool>{{2, true}}));
    EXPECT_EQ(blockFormats(editor), (QStringList{QString(), task, matched}));

    // Another note starts without the previous note's results.
    open(QStringLiteral("M"), QStringLiteral("x\n- call Ann\ny"));
    EXPECT_EQ(blockFormats(editor), (QStringList{QString(), QString(), QString()}));
}

// Keys typed into a note are styled by a pass over the lines they can
// affect, which keeps no hash of the whole text; the next note opened is
// styled as its own text all the same, whether it has as many lines as the
// note typed into or another count, and its sync keeps it so.
TEST_F(ColourFixture, ANoteOpenedAfterTypingIsStyledAsItsOwnText)
{
    const QString heading = QStringLiteral("0+6 ") + colour(ThemeRoles::heading) + QStringLiteral(" bold 18px");
    const QString task = QStringLiteral("0+1 ") + colour(ThemeRoles::task);
    struct Case {
        const char *name;
        QString typedInto;
        QString opened;
        QStringList styles;
    };
    // In the second case a heading gives way to a plain line and a plain line to a task. Styles
    // left over from the note typed into would therefore show on both lines, although the line
    // count is the same.
    const QList<Case> cases{
        {"fewer lines", QStringLiteral("plain words\nmore plain words\nlast"), QStringLiteral("# Plan\n+ call Ann"),
         {heading, task}},
        {"as many lines", QStringLiteral("# Plan\nplain words"), QStringLiteral("plain words\n+ call Ann"),
         {QString(), task}},
    };
    // Waits for the text that was processed and not for a number of passes, since typing two keys
    // may start more than one.
    const auto syncedText = [&](const QString &text) {
        return QTest::qWaitFor([&] { return model.lastProcessedText() == text; }, 10000);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(QStringLiteral("Typed"), c.typedInto);
        ASSERT_TRUE(syncedText(c.typedInto));
        // The first key may style the whole text (the last pass was not the
        // view's own); the second is styled from its line alone.
        editor.setSelection({c.typedInto.size(), 0});
        QTest::keyClicks(&editor, QStringLiteral("xy"));
        ASSERT_TRUE(syncedText(c.typedInto + QStringLiteral("xy")));
        QCoreApplication::processEvents();

        open(QStringLiteral("Opened"), c.opened);
        // Checked straight after opening and again after the sync, so neither the first styling
        // nor the one the sync brings may depend on the note typed into.
        EXPECT_EQ(blockFormats(editor), c.styles);
        ASSERT_TRUE(syncedText(c.opened));
        QCoreApplication::processEvents();
        EXPECT_EQ(blockFormats(editor), c.styles);
    }
}

TEST_F(CoordinatorFixture, TheEditorFollowsTheAppearanceSettings)
{
    EXPECT_EQ(editor.editorFontSize(), 16);
    EXPECT_EQ(editor.paperStyle(), PaperStyle::none);
    settings.setNumber(QStringLiteral("editorFontSize"), 20);
    settings.setString(QStringLiteral("editorPaperStyle"), QStringLiteral("dotted"));
    settings.setNumber(QStringLiteral("windowOpacity"), 0.75);
    // The event loop has not run since the settings were changed, so the editor has to take the
    // new values at once.
    EXPECT_EQ(editor.editorFontSize(), 20);
    EXPECT_EQ(editor.font().pixelSize(), 20);
    EXPECT_EQ(editor.paperStyle(), PaperStyle::dotted);
    EXPECT_EQ(editor.backgroundOpacity(), 0.75);

    // Unreadable values give the defaults.
    settings.setString(QStringLiteral("editorFontSize"), QStringLiteral("huge"));
    settings.setString(QStringLiteral("editorPaperStyle"), QStringLiteral("checkered"));
    EXPECT_EQ(editor.editorFontSize(), 16);
    EXPECT_EQ(editor.paperStyle(), PaperStyle::none);
}

TEST_F(CoordinatorFixture, TheEditorFollowsTheCurrentThemeAndRecoloursItsLines)
{
    test::FixedDesktop desktop;
    test::IgnoredApplication application;
    ThemeManager themes(settings, desktop, application);
    // The manager must not follow the system here, so that the theme id selected below decides
    // which theme is current.
    themes.setFollowSystem(false);
    themes.setSelectedThemeId(QStringLiteral("nord-light"));
    // The theme was selected before this call, so the first check shows that the editor takes over
    // the current theme as well as later changes.
    coordinator.followTheme(themes);
    open(QStringLiteral("N"), QStringLiteral("# Plan"));
    EXPECT_EQ(editor.theme().id(), QStringLiteral("nord-light"));

    themes.setSelectedThemeId(QStringLiteral("midnight"));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.theme().id(), QStringLiteral("midnight"));
    EXPECT_EQ(editor.palette().color(QPalette::Base), editor.theme().color(Theme::editorBackground));
    // value(0) gives a default format if the heading has no range, so a missing style fails the
    // colour check below instead of reading past the end of the list.
    const QTextCharFormat heading = editor.drawnFormats(editor.document()->firstBlock()).value(0).format;
    EXPECT_EQ(heading.foreground().color(), editor.theme().color(Theme::heading));
}
