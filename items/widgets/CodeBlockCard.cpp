/*
 * Draws a block of code on a rounded card, with an optional header row above it. setCode() stores
 * the text, forgets the measured heights and calls recolor(), which turns the highlighter's runs
 * into layout formats. Painting, and height requests that m_measured cannot answer, go through
 * layOut(), which returns at once when the width is the one it last laid out. A change of text,
 * font or formats must therefore reset m_layoutWidth, or the old layout is drawn.
 */
#include "CodeBlockCard.h"

#include "ItemViewContext.h"

#include "chrome/WrappedLines.h"
#include "code/CodeColoring.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

namespace {

constexpr int sideMargin = 14;
constexpr int headerTop = 12;
constexpr int headerBottom = 4;
constexpr int codeMargin = 12;
constexpr int headerSpacing = 8;

QColor toColor(const RgbaColor &color)
{
    QColor converted(color.red, color.green, color.blue);
    converted.setAlphaF(float(color.alpha));
    return converted;
}

} // namespace

CodeBlockCard::CodeBlockCard(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Keeps the shaped glyphs after the layout ends, so that drawing does not shape the text
    // again.
    m_layout.setCacheEnabled(true);
    connect(&m_context, &ItemViewContext::themeChanged, this, &CodeBlockCard::recolor);
    // A new font size moves the line breaks, so the heights go first. A theme change calls
    // recolor() alone, which drops them only when weight, slant or underline is involved.
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, [this] {
        remeasure();
        recolor();
    });
}

void CodeBlockCard::setCode(const QString &code, const std::optional<QString> &language,
                            const std::optional<QString> &name)
{
    // m_hasCode lets the first call through even when its arguments equal the empty defaults.
    if (m_hasCode && code == m_code && language == m_language && name == m_name)
        return;
    m_code = code;
    m_language = language;
    m_name = name;
    m_hasCode = true;
    remeasure();
    recolor();
}

void CodeBlockCard::remeasure()
{
    // A width of -1 marks an empty slot. m_nextMeasured may stay where it is, since every slot is
    // free again.
    m_measured.fill(Measured());
    m_layoutWidth = -1;
    updateGeometry();
}

double CodeBlockCard::fontSize() const
{
    return m_context.renderSettings().renderedFontSize();
}

QFont CodeBlockCard::codeFont() const
{
    return TextStyles::font(fontSize(), QFont::Normal, true);
}

QFont CodeBlockCard::nameFont() const
{
    QFont font = TextStyles::font(fontSize() * 0.8, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QFont CodeBlockCard::languageFont() const
{
    return TextStyles::font(fontSize() * 0.73, QFont::Normal, true);
}

bool CodeBlockCard::hasHeader() const
{
    return m_name.has_value() || (m_language && !m_language->isEmpty());
}

QString CodeBlockCard::headerName() const
{
    return m_name ? m_name->toUpper() : QString();
}

QString CodeBlockCard::headerLanguage() const
{
    return m_language.value_or(QString());
}

void CodeBlockCard::recolor()
{
    if (!m_hasCode)
        return;
    const QString theme = m_context.theme().codeHighlightTheme();
    // Colours not kept yet are made on the highlighter's thread: the code
    // shows plain until they come, then in them, laid out as before. An
    // answer for what the card no longer shows is not used.
    m_colors = CodeColoring::shared().color(m_code, m_language, theme, this,
                                            [this, code = m_code, language = m_language, theme] {
                                                // The captured values are compared with the current
                                                // ones because setCode() or a theme change may have
                                                // come in between. On a match recolor() runs again
                                                // and asks for the colours anew.
                                                if (code == m_code && language == m_language &&
                                                    theme == m_context.theme().codeHighlightTheme())
                                                    recolor();
                                            });
    // Remembered before the formats are rebuilt: going from bold runs to none moves line breaks
    // just as the reverse does.
    const bool shapedBefore = m_formatsShape;
    m_formats.clear();
    m_formatsShape = false;
    if (m_colors) {
        for (const CodeHighlighter::Run &run : m_colors->runs) {
            QTextLayout::FormatRange range;
            range.start = int(run.start);
            range.length = int(run.length);
            if (run.style.color)
                range.format.setForeground(toColor(*run.style.color));
            if (run.style.background)
                range.format.setBackground(toColor(*run.style.background));
            if (run.style.bold)
                range.format.setFontWeight(QFont::Bold);
            if (run.style.italic)
                range.format.setFontItalic(true);
            if (run.style.underline)
                range.format.setFontUnderline(true);
            m_formatsShape |= run.style.bold || run.style.italic || run.style.underline;
            m_formats.append(range);
        }
    }
    setAccessibleName(QStringLiteral("Code block: ") + m_code);
    // Ink alone wraps no line differently: the heights hold and the card is
    // only drawn again, laid out with its new colours.
    if (shapedBefore || m_formatsShape)
        remeasure();
    // m_layout holds its own copy of the formats, so it is laid out again even when the measured
    // heights stay valid.
    m_layoutWidth = -1;
    update();
}

QColor CodeBlockCard::colorAt(int position) const
{
    for (const QTextLayout::FormatRange &range : m_formats) {
        // The range is half open: start 3 and length 4 cover positions 3 to 6. A run without a
        // foreground is passed over, and a position no coloured run covers gets the theme's text
        // colour.
        if (position >= range.start && position < range.start + range.length && range.format.hasProperty(QTextFormat::ForegroundBrush))
            return range.format.foreground().color();
    }
    return m_context.theme().color(Theme::renderedText);
}

int CodeBlockCard::headerHeight() const
{
    if (!hasHeader())
        return 0;
    const int name = m_name ? QFontMetrics(nameFont()).height() : 0;
    const int language = m_language && !m_language->isEmpty() ? QFontMetrics(languageFont()).height() : 0;
    // The taller of the two texts sets the row: heights of 14 and 12 give 12 + 14 + 4 = 30.
    return headerTop + std::max(name, language) + headerBottom;
}

int CodeBlockCard::layOut(int width) const
{
    if (width == m_layoutWidth)
        return m_layoutHeight;
    // The layout breaks lines at line separators, not at line feeds; the
    // text keeps its length, so the colours' positions still hold.
    QString text = m_code;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = codeFont();
    m_layout.clearLayout();
    m_layout.setText(text);
    m_layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A tab stop every four spaces of the code font.
    option.setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
    m_layout.setTextOption(option);
    m_layout.setFormats(m_formats);
    // The code wraps inside the side margins: a card 300 wide leaves 272 for it.
    m_layoutHeight = WrappedLines::layOut(m_layout, width - 2 * sideMargin);
    m_layoutWidth = width;
    return m_layoutHeight;
}

int CodeBlockCard::codeHeight(int width) const
{
    // A hit leaves m_layout as it was, perhaps at another width, so callers that draw must call
    // layOut() themselves.
    for (const Measured &measured : m_measured) {
        if (measured.width == width)
            return measured.height;
    }
    const int height = layOut(width);
    // The slots are filled in turn, 0, 1, 2 and then 0 again, so a fourth width replaces the
    // first.
    m_measured[m_nextMeasured] = {width, height};
    m_nextMeasured = (m_nextMeasured + 1) % m_measured.size();
    return height;
}

int CodeBlockCard::heightForWidth(int width) const
{
    // The header's height already includes the space above and below it, so it replaces the top
    // margin. Code 40 high takes 12 + 40 + 12 = 64 without a header, and 30 + 40 + 12 = 82 under
    // one of 30.
    const int top = hasHeader() ? headerHeight() : codeMargin;
    return top + codeHeight(width) + codeMargin;
}

QSize CodeBlockCard::sizeHint() const
{
    // A card with no real width yet is measured as if 300 wide.
    const int width = this->width() > 1 ? this->width() : 300;
    return QSize(width, heightForWidth(width));
}

QSize CodeBlockCard::minimumSizeHint() const
{
    // Long lines wrap, so the code asks for no least width and a narrow window can still shrink
    // the card.
    return QSize(0, 0);
}

void CodeBlockCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = m_context.theme();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(card, theme.color(Theme::codeBlockBackground));

    int y = codeMargin;
    if (hasHeader()) {
        const int inner = width() - 2 * sideMargin;
        // headerHeight() without its margins, which leaves the taller text's height; both texts
        // are centred in it.
        const int height = headerHeight() - headerTop - headerBottom;
        painter.setPen(theme.color(Theme::tertiary));
        int languageWidth = 0;
        if (m_language && !m_language->isEmpty()) {
            painter.setFont(languageFont());
            // The language is measured first and may take the whole row; the name gets what is
            // left.
            languageWidth = std::min(inner, QFontMetrics(languageFont()).horizontalAdvance(*m_language));
            painter.drawText(QRect(width() - sideMargin - languageWidth, headerTop, languageWidth, height),
                             Qt::AlignRight | Qt::AlignVCenter, *m_language);
        }
        if (m_name) {
            painter.setFont(nameFont());
            // With 272 inside and a language 40 wide, the name has 272 - 40 - 8 = 224 before it is
            // elided. A language that fills the row would make this negative, hence the floor of
            // 0.
            const int room = std::max(0, inner - languageWidth - (languageWidth ? headerSpacing : 0));
            const QString shown = QFontMetrics(nameFont()).elidedText(headerName(), Qt::ElideRight, room);
            painter.drawText(QRect(sideMargin, headerTop, room, height), Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
        y = headerHeight();
    }

    // The last height request may have laid the code out at another width; at the same width this
    // costs nothing.
    layOut(width());
    // Code without colours of its own takes the colour of the text around it.
    painter.setPen(theme.color(Theme::renderedText));
    m_layout.draw(&painter, QPointF(sideMargin, y));
}

} // namespace tessaly

#include "moc_CodeBlockCard.cpp"
