/*
 * Turns a source, or a text made elsewhere, into a wrapped layout with links that can be clicked.
 * A source goes through rebuild() and then display(), which applies the find directives, while a
 * ready text enters at display() directly. The result is kept as the shown text and its links, and
 * painting, hit testing and measuring all read these together with one cached layout. Positions in
 * that layout start at the first line, so code that deals in view coordinates adds or subtracts
 * m_room.
 */
#include "LinkifiedTextView.h"

#include "ItemViewContext.h"
#include "chrome/LineBands.h"
#include "chrome/WrappedLines.h"

#include "items/text/AttributedTextBuilder.h"
#include "items/text/FindHighlighter.h"
#include "platform/Pasteboard.h"
#include "rendered/RenderSettings.h"
#include "rendered/TableSplit.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLine>
#include <QTimer>

#include <cmath>
#include <utility>

namespace tessaly {


// Style fields keep their defaults, so a caller that wants a weight, colour or scale sets it on
// the result before passing it to setSource().
LinkifiedTextView::Source LinkifiedTextView::Source::forItem(const NoteItem &item, std::optional<ItemType> drawnAs)
{
    Source source;
    source.text = item.content;
    source.itemType = drawnAs;
    source.itemLineNumber = item.lineNumber;
    source.itemSectionHeading = item.sectionHeading;
    source.itemBlockName = item.blockName;
    return source;
}

LinkifiedTextView::LinkifiedTextView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layout.setCacheEnabled(true);

    RenderSettings &settings = m_context.renderSettings();
    for (auto signal : {&RenderSettings::renderedFontSizeChanged, &RenderSettings::renderedFontFamilyChanged,
                        &RenderSettings::inlineFormattingDisabledChanged, &RenderSettings::smartTypographyChanged})
        connect(&settings, signal, this, &LinkifiedTextView::rebuild);
    connect(&m_context, &ItemViewContext::themeChanged, this, &LinkifiedTextView::rebuild);
    connect(&m_context, &ItemViewContext::findDirectivesChanged, this, &LinkifiedTextView::rebuild);
}

void LinkifiedTextView::setSource(const Source &source)
{
    // The flag is checked as well as the source: after setAttributedText() m_source still holds
    // the old value, and setting an equal one must bring its text back.
    if (m_hasSource && source == m_source)
        return;
    m_source = source;
    m_hasSource = true;
    rebuild();
}

void LinkifiedTextView::rebuild()
{
    // A text given to setAttributedText() has no source to build from, so it stays as it is when
    // settings or theme change, and whoever made it has to set a new one.
    if (!m_hasSource)
        return;
    const RenderSettings &settings = m_context.renderSettings();
    AttributedTextRequest request;
    request.text = m_source.text;
    request.fontFamily = settings.renderedFontFamily();
    request.foregroundColor = m_source.foregroundColor;
    request.fontWeight = m_source.fontWeight;
    // The scale follows the user's setting: a rendered size of 15 with a scale of 0.8 gives 12.
    request.fontSize = settings.renderedFontSize() * m_source.fontScale;
    request.isItalic = m_source.isItalic;
    request.isStrikethrough = m_source.isStrikethrough;
    request.renderedTextColor = m_context.theme().color(Theme::renderedText);
    request.inlineFormattingDisabled = settings.inlineFormattingDisabled();
    request.smartTypography = settings.smartTypography();
    display(AttributedTextBuilder::make(request), true);
}

void LinkifiedTextView::setAttributedText(std::shared_ptr<const AttributedText> text)
{
    m_hasSource = false;
    display(std::move(text), false);
}

QList<FindDirective> LinkifiedTextView::directives() const
{
    const QList<FindDirective> &all = m_context.findDirectives();
    return m_source.highlightsOnly ? TableSplit::highlightingOnly(all) : all;
}

void LinkifiedTextView::display(std::shared_ptr<const AttributedText> text, bool applyDirectives)
{
    const QList<FindDirective> directives = this->directives();
    // Compared before m_previousDirectives is overwritten in the next step, since the fade depends
    // on the difference between the two lists. A text shown without directives empties the list,
    // so the next source is compared with none.
    const bool fade = applyDirectives && FindHighlighter::fadesIn(m_previousDirectives, directives);
    m_previousDirectives = applyDirectives ? directives : QList<FindDirective>();

    m_text = std::move(text);
    m_highlights.clear();
    if (!m_text) {
        m_shown = StyledText();
        m_shownLinks.clear();
    } else if (applyDirectives && !directives.isEmpty()) {
        const Theme &theme = m_context.theme();
        const FindHighlighter::Item item{m_source.itemType, int(m_source.itemLineNumber), m_source.itemSectionHeading,
                                         m_source.itemBlockName};
        // Replacements can change the length of the text, so the links and highlights are taken
        // from the result along with it. The ranges in m_text would no longer fit.
        FindHighlighter::Result result = FindHighlighter::apply(
            *m_text, directives, item, {theme.color(Theme::findHighlight), theme.color(Theme::findReplacement)},
            m_context.renderSettings().inlineFormattingDisabled());
        m_shown = std::move(result.text.styled);
        m_shownLinks = std::move(result.text.links);
        m_highlights = std::move(result.highlights);
    } else {
        m_shown = m_text->styled;
        m_shownLinks = m_text->links;
    }
    // Must be set before relayout(), because layOut() adds it to the height. An empty text keeps
    // no room, which lets its height be 0.
    m_room = m_shown.text.isEmpty() ? 0 : LineBands::markRoom(baseFont());
    // The flash, the pressed link and the probed heights all refer to the previous text. A kept
    // link index could point past the end of the new list, and a release after the text changed
    // under a press now opens nothing.
    m_flash.reset();
    m_pressedLink = -1;
    m_probes.clear();
    relayout(width());
    updateGeometry();
    update();
    if (fade)
        fadeIn();
}

QFont LinkifiedTextView::baseFont() const
{
    // Falls back to the widget's own font while no text is set, so layOut() has a font even then.
    return m_text ? m_text->baseFont : font();
}

QStringList LinkifiedTextView::highlightedTexts() const
{
    QStringList texts;
    for (const DrawnRange &range : m_highlights)
        texts.append(m_shown.text.mid(range.start, range.length));
    return texts;
}

// Works on whichever layout it is given, the drawn one or a throwaway probe, and touches neither
// m_layoutWidth nor m_layoutHeight. That is what lets heightForWidth() measure another width
// without disturbing what is painted.
int LinkifiedTextView::layOut(QTextLayout &layout, qreal width) const
{
    layout.clearLayout();
    layout.setText(m_shown.text);
    layout.setFont(baseFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats = m_shown.formats;
    const QColor linkColor = m_context.theme().color(Theme::linkColor);
    // Appended after the text's own formats, so that where both set a foreground the link colour
    // is merged last and wins.
    for (const TextLink &link : m_shownLinks) {
        QTextLayout::FormatRange range;
        range.start = link.start;
        range.length = link.length;
        range.format.setForeground(linkColor);
        formats.append(range);
    }
    layout.setFormats(formats);
    const int height = WrappedLines::layOut(layout, width, &m_shaped);
    ++m_measureCount;
    // An empty text reports 0 whatever height the layout gave it. Otherwise the room counts
    // towards the height: a room of 5 over lines of 40 makes 45.
    return m_shown.text.isEmpty() ? 0 : m_room + height;
}

QList<QGlyphRun> LinkifiedTextView::glyphRuns(int from, int length) const
{
    // Readers of m_layout make this check first, since they can be called before a resize event
    // has brought the layout up to the current width. The initial m_layoutWidth of -1 is more than
    // half a pixel from any real width, so it also forces the first layout.
    if (std::abs(width() - m_layoutWidth) > 0.5)
        relayout(width());
    return m_layout.glyphRuns(from, length);
}

int LinkifiedTextView::textTop() const
{
    return m_room;
}

void LinkifiedTextView::relayout(qreal width) const
{
    m_layoutHeight = layOut(m_layout, width);
    m_layoutWidth = width;
}

int LinkifiedTextView::heightForWidth(int width) const
{
    // The drawn layout answers for its own width; a negative width means there is none yet. Other
    // widths are looked up among the probes and measured only when missing.
    if (m_layoutWidth >= 0 && std::abs(width - m_layoutWidth) <= 0.5)
        return m_layoutHeight;
    for (const auto &[probed, height] : std::as_const(m_probes)) {
        if (probed == width)
            return height;
    }
    QTextLayout probe;
    const int height = layOut(probe, width);
    m_probes.append({width, height});
    // At most eight heights are kept. The one measured first goes first, however recently it was
    // asked for.
    if (m_probes.size() > 8)
        m_probes.removeFirst();
    return height;
}

QSize LinkifiedTextView::sizeHint() const
{
    // Prefers the width already laid out, whose height is known, then the widget's width, and 300
    // when neither is usable.
    const int width = m_layoutWidth > 0 ? int(m_layoutWidth) : (this->width() > 1 ? this->width() : 300);
    return QSize(width, heightForWidth(width));
}

QSize LinkifiedTextView::minimumSizeHint() const
{
    // Lets a parent layout shrink the view to any width; the text then wraps more and
    // heightForWidth() asks for more height.
    return QSize(0, 0);
}

void LinkifiedTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (std::abs(width() - m_layoutWidth) > 0.5)
        relayout(width());
}

void LinkifiedTextView::paintEvent(QPaintEvent *event)
{
    if (std::abs(width() - m_layoutWidth) > 0.5)
        relayout(width());
    QPainter painter(this);
    // The pen colours the characters whose formats set no foreground of their own.
    painter.setPen(m_text ? m_text->baseColor : palette().color(QPalette::WindowText));

    // Find hits carry their background among the text's formats; only the
    // link flash is drawn over them.
    QList<QTextLayout::FormatRange> selections;
    if (m_flash) {
        QColor flash = m_context.theme().color(Theme::linkFlash);
        flash.setAlphaF(0.25f);
        QTextLayout::FormatRange range;
        range.start = m_flash->start;
        range.length = m_flash->length;
        range.format.setBackground(flash);
        selections.append(range);
    }
    // The lines start below the room for the first line's marks.
    painter.translate(0, m_room);
    // Each line within its own band: a letter's marks stay on its line.
    // Only the lines the event asks for: a long text has thousands.
    LineBands::draw(&painter, m_layout, selections, QRectF(event->rect()).translated(0, -m_room), m_room,
                    height() - m_room);

    // One bar under the whole of each link, spaces included, in place of
    // the font's underline, which breaks around descenders.
    const QColor linkColor = m_context.theme().color(Theme::linkColor);
    for (const TextLink &link : m_shownLinks) {
        // A link can wrap, so each line gets the part of the bar that it shares with the link. A
        // link from 10 to 22 over lines holding 0 to 15 and 15 to 30 gets pieces 10 to 15 and 15
        // to 22.
        const int end = link.start + link.length;
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int from = std::max(link.start, lineStart);
            const int to = std::min(end, lineEnd);
            if (from >= to)
                continue;
            // In right-to-left text the later position lies further left, hence the minimum and
            // the absolute difference below.
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(to);
            // On whole pixels, so that the bar is one crisp line.
            const qreal bottom = std::floor(line.rect().bottom());
            painter.fillRect(QRectF(std::round(std::min(x1, x2)), bottom - 1, std::round(std::abs(x2 - x1)), 1),
                             linkColor);
        }
    }
}

// Finds the line by height, then the character by its horizontal extent, then the link that holds
// the character. The result is an index into m_shownLinks and holds only until the next display().
std::optional<int> LinkifiedTextView::linkIndexAt(const QPointF &point) const
{
    if (m_shown.text.isEmpty() || m_shownLinks.isEmpty())
        return std::nullopt;
    if (std::abs(width() - m_layoutWidth) > 0.5)
        relayout(width());
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        // Tests the height alone by using the line's own left edge as x. The point is in view
        // coordinates and the line is not, so the room is subtracted.
        if (!line.rect().contains(QPointF(line.rect().left(), point.y() - m_room)))
            continue;
        // Gives the nearest gap between characters, not the character itself. With characters 10
        // wide, x = 27 gives 3, but the point lies on character 2, which spans 20 to 30; x = 23
        // gives 2, which is already right.
        const int nearest = line.xToCursor(point.x());
        // The character under the point is the one before or after the
        // nearest cursor position, whichever box holds the point.
        for (int index : {nearest, nearest - 1}) {
            if (index < line.textStart() || index >= line.textStart() + line.textLength())
                continue;
            const qreal a = line.cursorToX(index);
            const qreal b = line.cursorToX(index + 1);
            if (point.x() < std::min(a, b) || point.x() > std::max(a, b))
                continue;
            for (int l = 0; l < m_shownLinks.size(); ++l) {
                const TextLink &link = m_shownLinks.at(l);
                if (index >= link.start && index < link.start + link.length)
                    return l;
            }
            return std::nullopt;
        }
        // The point is level with this line but on none of its characters, such as in the blank
        // after a short line, so no link is hit.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QUrl> LinkifiedTextView::linkAt(const QPointF &point) const
{
    const std::optional<int> index = linkIndexAt(point);
    if (!index)
        return std::nullopt;
    return m_shownLinks.at(*index).url;
}

std::optional<QPointF> LinkifiedTextView::characterCentre(int index) const
{
    if (index < 0 || index >= m_shown.text.size())
        return std::nullopt;
    if (std::abs(width() - m_layoutWidth) > 0.5)
        relayout(width());
    const QTextLine line = m_layout.lineForTextPosition(index);
    if (!line.isValid())
        return std::nullopt;
    const qreal a = line.cursorToX(index);
    const qreal b = line.cursorToX(index + 1);
    // The average holds for both text directions, and the room turns the line's height into view
    // coordinates.
    return QPointF((a + b) / 2, m_room + line.rect().center().y());
}

void LinkifiedTextView::mousePressEvent(QMouseEvent *event)
{
    const std::optional<int> index =
        event->button() == Qt::LeftButton ? linkIndexAt(event->position()) : std::nullopt;
    if (!index) {
        // Not ours: the views behind (the copy frame) take the click.
        event->ignore();
        return;
    }
    event->accept();
    m_pressedLink = *index;
    // A copy, because the timer below runs later, when m_shownLinks may hold the links of another
    // text.
    const TextLink link = m_shownLinks.at(*index);
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        Pasteboard &pasteboard = m_context.pasteboard();
        pasteboard.clearContents();
        pasteboard.setString(link.url.toString(QUrl::FullyEncoded));
        m_flash = link;
        update();
        QTimer::singleShot(m_context.timings().linkFlashMs, this, [this, link] {
            // By then a new text may have cleared the flash or another link may have taken it
            // over, and a flash on a different range must be left to run. Passing this as the
            // timer's context drops the call if the view is destroyed first.
            if (m_flash && m_flash->start == link.start && m_flash->length == link.length) {
                m_flash.reset();
                update();
            }
        });
        Q_EMIT linkCopied(link.url);
        m_pressCopied = true;
    } else {
        m_pressCopied = false;
    }
}

void LinkifiedTextView::mouseReleaseEvent(QMouseEvent *event)
{
    // Either the press was not on a link and was left to the views behind, or the text was
    // replaced since; the release is passed on in both cases.
    if (m_pressedLink < 0) {
        event->ignore();
        return;
    }
    event->accept();
    // A link opens on the release over the link it was pressed on, as a
    // button clicks: what it opens (a question among them) shows once the
    // click is over, never under a press still going on.
    const int pressed = std::exchange(m_pressedLink, -1);
    // The exchange stands first so that the flag is cleared on every release that gets here,
    // whatever the other tests say. A copying press, another button or a release off the pressed
    // link ends the click without opening.
    if (std::exchange(m_pressCopied, false) || event->button() != Qt::LeftButton
        || linkIndexAt(event->position()) != pressed)
        return;
    // Copied out of the list, so that the signal still carries the right address if opening leads
    // to a new text.
    const QUrl url = m_shownLinks.at(pressed).url;
    if (m_context.openLink(url, this))
        Q_EMIT linkOpened(url);
}

void LinkifiedTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (linkIndexAt(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Only the cursor changes here; the move is left for the views behind as well.
    event->ignore();
}

void LinkifiedTextView::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

bool LinkifiedTextView::isFading() const
{
    // The animation deletes itself when it stops, which empties the QPointer, so the null test
    // covers both a finished fade and none at all.
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

void LinkifiedTextView::fadeIn()
{
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    // An earlier fade must go before the new one starts: its finished handler clears whatever
    // effect the view has, and would cut the new fade short. Its own effect was already deleted
    // when setGraphicsEffect() replaced it.
    delete m_fade.data();
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(m_context.timings().findFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect draws the text through an offscreen picture: only while
    // it fades.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace tessaly

#include "moc_LinkifiedTextView.cpp"
