#pragma once

#include "rendered/widgets/AttributedText.h"

#include "TessalyCore/FindDirective.h"
#include "TessalyCore/ItemType.h"
#include "storage/NoteItem.h"
#include "themes/ShapedItems.h"

#include <QColor>
#include <QGlyphRun>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace tessaly {

class ItemViewContext;

// One item's text in the rendered pane: wrapping, read-only styled text
// (inline formats, typography, the item's weight, slant, strike and colour)
// with its links drawn in the theme's link colour under one continuous bar
// each, and the note's find directives applied (hits highlighted, or
// replaced by the replacement in its own colour).
//
// It paints one QTextLayout and is exactly as tall as its wrapped text at
// its width, with the room above its first line that the marks of its font
// reach over the line's box (LineBands::markRoom): a capital with two
// marks on the first line is drawn whole, and a letter with more marks
// stays within the view, off whatever lies above it. The text is laid out
// again only when the width changes by more than half a pixel, or the text
// does.
//
// A press on a link is the link's alone: the release over the same link
// opens it through the desktop layer (as a button clicks on release, so
// that a question the link asks first never shows under a press still going
// on), or a press with Ctrl puts the link's address on the pasteboard and
// flashes the link. A press anywhere else is left to the views behind it
// (the copy frame of the group), so a click beside a link copies the group.
// The pointer is a pointing hand over links and the arrow elsewhere.
class LinkifiedTextView : public QWidget {
    Q_OBJECT
public:
    // The item's text, style and identity; the identity only decides which
    // find directives reach it.
    struct Source {
        QString text;
        std::optional<QColor> foregroundColor;
        std::optional<QString> fontWeight; // "medium", ...; none is regular
        bool isItalic = false;
        bool isStrikethrough = false;
        std::optional<ItemType> itemType;
        qint64 itemLineNumber = 0;
        std::optional<QString> itemSectionHeading;
        std::optional<QString> itemBlockName;
        // The text's size as a share of the rendered font size.
        double fontScale = 1.0;
        // Only the directives that highlight reach the text: for text whose
        // replacements were already made (a table row before its split).
        bool highlightsOnly = false;

        // An item's text and identity, drawn as a kind (plain text for
        // items shown plainly), with no style of its own.
        static Source forItem(const NoteItem &item, std::optional<ItemType> drawnAs);

        bool operator==(const Source &other) const = default;
    };

    explicit LinkifiedTextView(ItemViewContext &context, QWidget *parent = nullptr);

    // Builds the text from the source with the context's settings and
    // theme, and again whenever they or the directives change. An equal
    // source changes nothing.
    void setSource(const Source &source);
    const Source &source() const { return m_source; }

    // Shows a text made elsewhere as it is (no directives), until the next
    // setSource.
    void setAttributedText(std::shared_ptr<const AttributedText> text);

    // What is drawn now: the text after find directives, its links and the
    // hits highlighted (ranges in the shown text).
    const StyledText &shownText() const { return m_shown; }
    const QList<TextLink> &shownLinks() const { return m_shownLinks; }
    QStringList highlightedTexts() const;
    QFont baseFont() const;

    // The link under a point in the view's coordinates, if any: the point
    // must lie on one of the link's characters.
    std::optional<QUrl> linkAt(const QPointF &point) const;
    // The middle of a character of the shown text, in the view's
    // coordinates; none when it is not laid out.
    std::optional<QPointF> characterCentre(int index) const;
    // The glyphs drawn for a stretch of the shown text, as laid out at the
    // view's width, in layout coordinates: which font draws what.
    QList<QGlyphRun> glyphRuns(int from, int length) const;
    // Where the first line's box starts, below the room kept for marks
    // (none while there is no text): leading marks (bullets, numbers,
    // check circles) line up with the line from there.
    int textTop() const;

    // The range of a running link flash, if any.
    std::optional<TextLink> flashingLink() const { return m_flash; }
    bool isFading() const;
    // How many times the text was laid out at a new width.
    int measureCount() const { return m_measureCount; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // After a click on a link opened it, or a press with Ctrl copied it.
    void linkOpened(const QUrl &url);
    void linkCopied(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rebuild();
    void display(std::shared_ptr<const AttributedText> text, bool applyDirectives);
    void relayout(qreal width) const;
    // Lays the shown text out in a layout at a width; its height.
    int layOut(QTextLayout &layout, qreal width) const;
    void fadeIn();
    // The note's directives that reach this text.
    QList<FindDirective> directives() const;
    std::optional<int> linkIndexAt(const QPointF &point) const;

    ItemViewContext &m_context;
    Source m_source;
    bool m_hasSource = false;
    std::shared_ptr<const AttributedText> m_text;
    StyledText m_shown;
    QList<TextLink> m_shownLinks;
    QList<DrawnRange> m_highlights;
    QList<FindDirective> m_previousDirectives;

    mutable QTextLayout m_layout;
    // The glyphs of the text's last layout, for the next (at another width,
    // or of the text after an edit).
    mutable ShapedItems m_shaped;
    mutable qreal m_layoutWidth = -1;
    mutable int m_layoutHeight = 0;
    // The room above the first line, for the text's base font.
    int m_room = 0;
    mutable int m_measureCount = 0;
    // Heights at the other widths layouts asked about, so that asking
    // again costs nothing and leaves the drawn layout alone.
    mutable QList<QPair<int, int>> m_probes;

    std::optional<TextLink> m_flash;
    int m_flashSerial = 0;
    // The link the left button went down on, until it comes up; and
    // whether that press copied it rather than opening it.
    int m_pressedLink = -1;
    bool m_pressCopied = false;
    QPointer<QPropertyAnimation> m_fade;
};

} // namespace tessaly
