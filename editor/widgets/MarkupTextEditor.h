#pragma once

#include "editor/EditorKeyCommands.h"
#include "editor/LineStyle.h"
#include "editor/PaperStyle.h"
#include "editor/TextEdit.h"
#include "editor/TextRange.h"
#include "themes/Theme.h"
#include "vault/NoteEdit.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tessaly {

class EditorFindBar;
class LazyDocumentLayout;
class NoteTitleField;

// The text view of the editor pane: shows a note's markup and gives back
// exactly the text it was given, as edited.
//
// Exact text: the document's own reading turns "\r", U+2029 and U+00A0
// into something else, and QTextEdit would type U+2028 for Shift+Return and
// Ctrl+Return. Here every character the document would not keep is shown as
// a marked stand-in (see ExactText), exactText() reads the document raw and
// restores them, and Return with any modifier the key commands leave alone
// types a line feed. Positions (selection, edits) are UTF-16 offsets into
// that exact text.
//
// Undo: each edit and each key command is one step; typed characters run
// together into one step as QTextDocument merges them. loadText() starts a
// new history; replaceText() replaces only the changed middle, as one step.
// Paragraph formats (line height 1.15, spacing 6) never enter the history.
//
// Several editors may show one note, with one history: every change of the
// text other than a load and than what another editor of the note sends
// here is reported (edited) as a range with its place in the history (a
// step of its own, part of the last step, an undo, a redo), and the other
// editors apply it (applyEditOfOtherView) as the same step, so that their
// histories hold the same steps. Undo and redo, by key, by the slots (the
// Edit menu) or by the context menu, go through undo() and redo(), which
// report the step they took.
//
// Rich text is off: copy and drag offer text/plain only, paste and drop take
// text/plain only. A paste, drop, typed key or key command that would take
// the text over the text limit (TextLimit) changes nothing: the editor says
// why in a warning ("Text longer than 100,000 lines") and signals
// textRefused. So a note the user writes always stays one the vault reads
// back.
//
// The key commands of EditorKeyCommands are claimed in ShortcutOverride, so a
// window shortcut on the same keys never takes them from the text.
//
// Media files dropped on the text are copied into the media storage and
// inserted as media lines, one undo step; other drops take text/plain only.
//
// Ctrl+F shows a find bar above the text.
//
// Colours: line styles are drawn but are no part of the document: applying
// them raises no textChanged or contentsChange, adds no undo step and leaves
// the document's character formats alone. A style that changes the font (a
// heading, an italic line) changes the line's metrics and is given to the
// block's layout as formats, as are the styles of lines the layout shapes in
// pieces (a letter with more marks than it may carry): the document's
// layout (LazyDocumentLayout) asks for them whenever it lays a line out or
// measures it, so no line needs a layout just to keep its formats. Most styles only
// colour their range: the editor keeps the list of styles it was given
// (shared, not copied) and draws those
// colours over the lines in and near the view as extra selections, made
// again whenever other lines come near the view (a load, new styles, a
// scroll, a resize, a change of the layout). A block's layout formats cost
// some hundred bytes each, which on a long note came to most of the memory
// the text's layout holds. drawnFormats() tells both kinds apart for
// whoever reads the colours back. Every change of the text's lines is
// reported through linesReplaced(), so that whoever keeps the applied styles
// can keep them matched to their lines; the editor moves its own list along
// in the same way until new styles come.
//
// Title: the note's title field sits inside the text area above the text and
// scrolls away with it; the document's top margin leaves room for it. The
// room fits the title whenever the text's undo history is empty (a note just
// loaded): QTextDocument would record any later change of it as an undo
// step. While the text has a history, a title that needs more room scrolls
// inside its field.
//
// Surface: the text, its title and the fonts of the line styles come from
// one family and size (EditorFont). The theme gives the background, text,
// caret and selection colours and the paper pattern's colour; the editor
// draws its background itself, within each dirty rectangle, at an opacity
// of 1, and below that leaves it to its frame, which fills with the
// background at that opacity. The paper pattern (PaperPattern) lies on the
// background under the text. QTextEdit would draw the caret in the text
// colour, so the editor draws its own.
//
// Pointer: in the band along the bottom where the editor pane shows its
// toolbar (bottomBandHeight), the pointer is an arrow, not a text cursor.
//
// Wrapping: at word boundaries; a word wider than the view breaks anywhere,
// and so does each line of a word too long to wrap at its boundaries in
// reasonable time (LongWords), line by line (LazyDocumentLayout): the other
// lines of the note, and the words after such a word, break at spaces.
//
// Reading position: when the width changes by more than a pixel, the line
// at the top of the view stays at the top once the text has re-wrapped
// (while the title is in view, the scroll offset stays). A live resize, a
// run of resizes less than liveResizeEndDelay apart, keeps the position it
// started from, so that rounding cannot make the text creep.
//
// Layout: only the lines drawn, hit or asked for by the caret are laid out
// (LazyDocumentLayout); the others have a height, measured between events.
// While lines above the view are measured, the line at the top of the view
// stays in place.
//
// Main thread only.
class MarkupTextEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit MarkupTextEditor(QWidget *parent = nullptr);

    // The text as shown, exactly as loaded and edited.
    QString exactText() const;
    // Line `blockNumber` of exactText(), without its line feed; empty past
    // the last line. Reads that line alone.
    QString exactLine(int blockNumber) const;
    // Shows another note's text: the history starts anew and the caret is
    // at the start, scrolled into view. The lines take their `styles` (one
    // per line, as applyLineStyles() takes them; lines past the list none)
    // before the text is first laid out: styled afterwards, the whole text
    // would be laid out a second time.
    void loadText(const QString &text, const QList<LineStyle> &styles = {});
    // Replaces the text from outside, as one undo step of the changed middle;
    // the selection is kept, moved with the text around it, and brought
    // inside the new text.
    void replaceText(const QString &text);
    // Another editor of the note made this change (edited): applied as the
    // same step of the history, or as an undo or redo of the last step; the
    // selection moves with the text around it. Not reported as an edit.
    void applyEditOfOtherView(const NoteEdit &edit);
    // Shows the note's text as another editor of it has it, when this one
    // cannot follow that editor's steps: the changed middle is replaced, the
    // selection kept, and the history starts anew. Not reported as an edit.
    void takeTextAnew(const QString &text);
    // Inserts text from outside at `position`, as one undo step: a selection
    // after it moves with the text, one before it stays, and one that meets
    // it at `position` moves on when `caretFollows`.
    void insertAt(qsizetype position, const QString &text, bool caretFollows);

    TextRange selection() const;
    // Brought inside the text first.
    void setSelection(TextRange selection);
    // The number of line feeds before the start of the selection.
    int cursorLine() const;

    // Where the key commands come from, asked at each key press so that they
    // follow the current mapping and settings. Without one (the default, or
    // an empty function): the default mapping.
    void setKeyCommands(std::function<EditorKeyCommands()> keyCommands);

    // The prefix of the lines that dropped media files become ("@" until set)
    // and the vault whose media folder takes them, asked at each drop (the
    // data folder's media folder without one or when it answers an empty URL).
    void setMediaPrefix(const QString &prefix) { m_mediaPrefix = prefix; }
    void setMediaVault(std::function<QUrl()> vaultURL);

    NoteTitleField *titleField() const { return m_titleField; }
    // Shown by Ctrl+F above the text.
    EditorFindBar *findBar() const { return m_findBar; }
    // Shows a title from outside, without reporting it as edited.
    void setTitle(const QString &title);
    // The room the title needs above the text: padding, the title's height,
    // padding.
    qreal titleInsetHeight() const { return m_titleInsetHeight; }

    // Applies a key command's edit as one undo step and selects its
    // selection; an empty edit changes nothing.
    void applyEdit(const TextEdit &edit);
    // The same for an edit the user asked for (a replace in the find bar):
    // refused as a key is when it would take the text over the text limit;
    // false then.
    bool applyUserEdit(const TextEdit &edit);

    // The theme the surface and the line styles are drawn in; System Light
    // until set.
    const Theme &theme() const { return m_theme; }
    void setTheme(const Theme &theme);

    // The family ("" for the system's monospaced font) and size, in points,
    // of the text; the title is 1.5 times that size, medium weight. The
    // default is "" at 16.
    const QString &editorFontFamily() const { return m_fontFamily; }
    double editorFontSize() const { return m_fontSize; }
    void setEditorFont(const QString &family, double size);

    PaperStyle paperStyle() const { return m_paperStyle; }
    void setPaperStyle(PaperStyle style);

    // 0 to 1; the editor fills its own background only at 1.
    double backgroundOpacity() const { return m_backgroundOpacity; }
    void setBackgroundOpacity(double opacity);

    // How long after the last resize a live resize counts as ended: 150 ms.
    void setLiveResizeEndDelay(std::chrono::milliseconds delay) { m_liveResizeEnd.setInterval(delay); }
    // Takes `styles` (one per block) as the styles of the lines and draws
    // each of `lines` (block numbers) in its style: the role's colour in the
    // current theme, or the callout palette colour for its light or dark
    // variant, and the font the style names, made from the editor's font.
    // The other lines keep the fonts applied before; their colours are drawn
    // from `styles`, which the caller keeps matched to the lines they were
    // applied to. Lines outside the document or without a style are passed
    // over.
    void applyLineStyles(const QList<LineStyle> &styles, const QList<int> &lines);
    // The formats `block` is drawn with: its layout's formats, or, for a line
    // whose style only colours it, that colour over the style's range (a
    // format with a foreground alone). Ordered as the layout's formats are:
    // the style's range first, then any cuts.
    QList<QTextLayout::FormatRange> drawnFormats(const QTextBlock &block) const;

public Q_SLOTS:
    // In place of QTextEdit's: the step undone or redone is reported.
    void undo();
    void redo();
    // In place of QTextEdit's (the Edit and context menus): a cut that
    // would join two lines into one over the line limit is refused.
    void cut();

Q_SIGNALS:
    // The text changed (see above): emitted before textChanged, after
    // linesReplaced.
    void edited(const tessaly::NoteEdit &edit);
    // An undo or redo found no step here (the editor came to the note
    // after the step was made): another editor of the note may take it.
    void historyEnded(tessaly::NoteEdit::Step step);
    // Another theme or font: the lines keep their old formats until their
    // styles are applied again.
    void appearanceChanged();
    // An edit turned the `oldCount` lines from `first` into `newCount` lines,
    // counting every line it touched, also one only partly changed. Emitted
    // before textChanged.
    void linesReplaced(int first, int oldCount, int newCount);
    // The user changed the title.
    void titleEdited(const QString &title);
    // A paste, drop, key or key command was refused, with the message shown.
    void textRefused(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Inserts `text` at the cursor (replacing its selection) with stand-ins
    // where needed, in the cursor's format without stand-in marks.
    static void insertExact(QTextCursor &cursor, const QString &text);
    // Why the text with `insertion` in place of the selection would be over
    // the text limit; none when it is within.
    std::optional<QString> insertionRefusal(const QString &insertion) const;
    // The same for `replacement` in place of `range`.
    std::optional<QString> editRefusal(TextRange range, const QString &replacement) const;
    // When `replacement` in place of `range` would be over the limit: says
    // why (one warning at a time) and signals textRefused; true then.
    bool refused(TextRange range, const QString &replacement);
    // What a key that deletes takes away, as QTextEdit deletes it: the
    // selection, else the character, word or rest of the line before or
    // after the caret; none for any other key.
    std::optional<TextRange> keyDeletion(const QKeyEvent *event) const;
    // Page Up and Page Down, with Shift or without, moved as QTextEdit
    // moves them (the caret a page up or down, kept at its x, the view
    // scrolled by a page with it, the selection extended with Shift), but
    // by hitting the place a page away: QTextEdit walks the caret there a
    // line at a time, and every block it passes makes a layout of its own
    // that Qt never frees. False for any other key.
    bool movePage(const QKeyEvent *event);
    // The context menu's Delete: takes the selection away unless that joins
    // two lines into one over the line limit.
    void deleteSelection();
    QString readExactText() const;
    // exactText() from `from` up to `to` (or its end).
    QString readExactRange(int from, int to) const;
    // Brings the text read last up to a change the document reports, when
    // it was read just before that change; forgets it otherwise.
    void patchExactText(int position, int charsRemoved, int charsAdded);
    std::optional<EditorKeyCommands::Command> keyCommand(const QKeyEvent *event) const;
    void applyParagraphFormat();
    // Takes a drag that carries media files, as a copy; false for any other.
    bool acceptMediaDrag(QDragMoveEvent *event) const;
    // Sizes the title for the text's width and makes room for it when its
    // height changed by more than half a pixel; then places it.
    void updateTitleHeight();
    void placeTitle();
    // Gives the document's top margin the room the title needs.
    void keepTitleRoom();
    void placeFindBar();
    void reportLinesReplaced(int position, int charsAdded);
    // Reports a change of the text as an edit, unless it is a load or
    // another editor's change; keeps the count of undo commands.
    void reportEdit(int position, int charsAdded);
    // Applies another editor's edit that looks typed (characters without a
    // line feed or stand-in, or a deletion of one character) as typing
    // does; false, having changed nothing, for any other edit, or one that
    // joins the last step but would not merge into it.
    bool applyAsTyped(const NoteEdit &edit);
    // Undoes or redoes through QTextEdit and reports what that changed.
    void stepThroughHistory(NoteEdit::Step step);
    // Lays the whole text out left to right, or each paragraph in its own
    // direction (see WritingDirection).
    void setLeftToRightOnly(bool only);
    // Turns to each paragraph's own direction once an edit brings in a
    // right-to-left letter.
    void followWritingDirection(int position, int charsAdded);
    QTextCharFormat lineFormat(const LineStyle &style) const;
    // The layout formats of `block` in `style`: the style's formats when it
    // sets a font, and cuts in the block's runs of marks too long to shape
    // at once while m_cutStackedMarks holds (with its style whatever it
    // sets); none for a style that only colours. The layout asks for them
    // whenever it lays the block out or measures it.
    QList<QTextLayout::FormatRange> layoutFormats(const QTextBlock &block, const LineStyle &style) const;
    // The style of `block` (line `line`) whose colour is drawn over it, when
    // its layout formats do not carry it; null for any other line.
    const LineStyle *paintedStyle(const QTextBlock &block, int line) const;
    // The colour drawn over `block` (paintedStyle), clamped to its text.
    QList<QTextLayout::FormatRange> lineColours(const QTextBlock &block) const;
    // Has the layout lay out the lines given (ascending) again with their
    // formats as they are now.
    void layOutAgain(const QList<int> &lines);
    // The fonts of the text, the title and the line styles, from the
    // family and size.
    void resolveFonts();
    // The theme's colours and the opacity as the palette: the frame's fill,
    // the text, the selection and the placeholder; the find bar and the
    // title take them from here too.
    void applyPalette();
    void drawPaperPattern(QPainter &painter, const QRect &dirty) const;
    // The top of the first line of text, in document coordinates.
    qreal textTop() const;

    // The caret: shown while the editor has the focus and is not read-only,
    // blinking at the platform's rate, shown again at every move.
    QRect caretRect() const;
    // Empty while no caret is shown.
    QRect visibleCaretRect() const;
    void restartCaretBlink();
    // The caret and both ends of the selection, wherever they came from (a
    // click on a piece the layout shaped apart, a selection restored or
    // found, an undo, another view's edit), are moved to the edges of the
    // characters that hold them: text typed or pasted between the halves of
    // a surrogate pair would part the character for good.
    void keepCaretOnCharacters();
    // `position` moved to the start of the character of the document's text
    // that holds it, or `forward` to its end.
    int characterEdge(int position, bool forward) const;
    // Repaints where the caret was and where it is, at the next turn of the
    // event loop.
    void updateCaret();

    // What stays at the top of the view across a change of width: a scroll
    // offset while the title is in view, else a character of the top line.
    struct ReadingAnchor {
        bool isOffset = false;
        int value = 0;
    };
    std::optional<ReadingAnchor> readingAnchor() const;

    // The line at the top of the view and how far into it the view starts
    // (none while the title is in view): kept in place while the layout
    // measures lines above it, whose estimated heights may have been off.
    struct ViewTop {
        int block = 0;
        qreal offset = 0;
    };
    std::optional<ViewTop> viewTop() const;
    void keepViewTop();
    void restoreReadingPosition(const ReadingAnchor &anchor);

    static constexpr qreal textInset = 24;
    static constexpr qreal titleTopPadding = 16;
    static constexpr qreal titleBottomPadding = 24;
    static constexpr int caretWidth = 1;
    static constexpr int bottomBandHeight = 50;

    std::function<EditorKeyCommands()> m_keyCommands;
    QString m_mediaPrefix = QStringLiteral("@");
    std::function<QUrl()> m_mediaVault;
    NoteTitleField *m_titleField;
    EditorFindBar *m_findBar;
    // The document's layout: lays out only the lines drawn or asked for.
    LazyDocumentLayout *m_layout;
    // The warning of the last refused edit, while it is up.
    QPointer<QWidget> m_refusal;
    // Whether the note loaded holds more marks in a row than a letter may
    // carry (kept from before the limit): its lines' layouts are cut in
    // such runs (StackedMarks), until the next load.
    bool m_cutStackedMarks = false;
    // The formats read off the text of the last long line (its cuts and the
    // stretches no font draws), for the text and font they were read of: a
    // key lays its line out and styles it, each asking for them, and a
    // line of a mebibyte takes tens of milliseconds to read.
    struct ScannedLine {
        QString text;
        QFont font;
        bool cutStackedMarks = false;
        QList<QTextLayout::FormatRange> formats;
    };
    mutable std::optional<ScannedLine> m_scannedLine;
    // The styles last given, one per line, moved along with the edits since
    // (see linesReplaced).
    QList<LineStyle> m_lineStyles;
    qreal m_titleInsetHeight = 0;
    Theme m_theme = Theme::named(QString());
    QString m_fontFamily;
    double m_fontSize = 16;
    // exactText() since the document's last change of contents, or patched
    // to follow the changes since it was read.
    mutable std::optional<QString> m_exactText;
    // The document's revision when m_exactText was read.
    mutable int m_exactTextRevision = -1;
    QFont m_italicFont;
    QFont m_headingFont;
    PaperStyle m_paperStyle;
    double m_backgroundOpacity = 1.0;
    QTimer m_caretBlink;
    bool m_caretShown = false;
    QRect m_paintedCaret;
    bool m_caretUpdatePending = false;
    // Held from the first resize of a live resize until it ends.
    std::optional<ReadingAnchor> m_resizeAnchor;
    // Taken at every scroll but those of keepViewTop().
    std::optional<ViewTop> m_viewTop;
    bool m_keepingViewTop = false;
    QTimer m_liveResizeEnd;
    // The document's block count after the last reported change.
    int m_blockCount = 1;
    // Set while loadText() replaces the text, whose direction it decided.
    bool m_loadingText = false;
    // Set while a change of the text is not to be reported as an edit.
    bool m_quiet = false;
    // The document's undo commands and the length of the text after the
    // last change: a typed character that merges into the last command
    // adds none.
    int m_undoCommands = 0;
    qsizetype m_textLength = 0;
};

} // namespace tessaly
