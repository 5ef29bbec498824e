/*
 * Draws a table block as a card and lays its cells out by hand. setBlock and the change signals
 * lead to rebuild, which matches the cell views to the header and the data rows, fills them and
 * has placeCells measure and position them. The geometry is kept together with the width it was
 * measured at, and paintEvent draws the rules and dividers into the gaps left there. Code that
 * changes the cells' heights has to reset that width to -1 first, or placeCells keeps the old
 * positions.
 */
#include "TableBlockView.h"

#include "ItemViewContext.h"
#include "LinkifiedTextView.h"

#include "chrome/DrawnText.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

namespace {

constexpr int cellSide = 10;
constexpr int cellTopBottom = 6;
constexpr int nameTop = 12;
constexpr int nameBottom = 6;
constexpr int nameSide = 10;
constexpr qreal headerRule = 1.5;
constexpr int ruleSpace = 2; // the header rule, rounded up to whole pixels
constexpr int divider = 1;
constexpr int verticalRule = 1;
constexpr double dataScale = 0.87;

// The left edge of column j of n in a row of the given width: the width
// less the rules between the cells, shared equally.
qreal columnLeft(int j, int n, int width)
{
    // The share stays fractional and the callers round the edges, so rounding errors do not add
    // up. For 3 columns in 300 pixels the share is 99.33 and the left edges are 0, 100.33 and
    // 200.67, which round to 0, 100 and 201.
    const qreal share = qreal(width - (n - 1) * verticalRule) / n;
    return j * (share + verticalRule);
}

// Where the text of column j of n sits across a row: its left edge and
// width, inside the cell's margins.
std::pair<int, int> textSpan(int j, int n, int width)
{
    const int left = int(std::round(columnLeft(j, n, width)));
    // The next column's left edge less the rule is this cell's right edge; for the last column
    // that comes out at the card's width. With n 3 and width 302, column 1 runs from 101 to 201,
    // so its text starts at 111 and is 80 wide.
    const int right = int(std::round(columnLeft(j + 1, n, width))) - verticalRule;
    return {left + cellSide, std::max(1, right - left - 2 * cellSide)};
}

} // namespace

TableBlockView::TableBlockView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Rows are cut again when the directives change; the cells follow the
    // theme and the font themselves, and the card lays them out anew.
    connect(&m_context, &ItemViewContext::findDirectivesChanged, this, &TableBlockView::rebuild);
    connect(&m_context, &ItemViewContext::themeChanged, this, &TableBlockView::rebuild);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, [this] {
        // The width has not changed, so placeCells would return at once if the kept width were not
        // made invalid.
        m_geometryWidth = -1;
        placeCells();
        updateGeometry();
    });
}

void TableBlockView::setBlock(const QList<NoteItem> &items, const QStringList &columns,
                              const std::optional<QString> &name)
{
    // The flag lets the first call through even when it brings an empty block, which would equal
    // the fields' initial values.
    if (m_hasBlock && items == m_items && columns == m_columns && name == m_name)
        return;
    m_items = items;
    m_columns = columns;
    m_name = name;
    m_hasBlock = true;
    rebuild();
}

QString TableBlockView::shownName() const
{
    return m_name ? m_name->toUpper() : QString();
}

QFont TableBlockView::nameFont() const
{
    QFont font = TextStyles::font(m_context.renderSettings().renderedFontSize() * 0.8, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

void TableBlockView::rebuild()
{
    if (!m_hasBlock)
        return;
    const Theme &theme = m_context.theme();
    const qsizetype n = m_columns.size();
    const QList<TableSplit::Row> rows = TableSplit::dataRows(m_items, n, m_context.findDirectives());

    // The header's cells speak for the first item (line 0 and no place when
    // there is none); each data cell for its own row.
    LinkifiedTextView::Source header;
    header.foregroundColor = theme.color(Theme::table);
    header.fontWeight = QStringLiteral("medium");
    header.itemType = ItemType::table;
    if (!m_items.isEmpty()) {
        header.itemLineNumber = m_items.first().lineNumber;
        header.itemSectionHeading = m_items.first().sectionHeading;
        header.itemBlockName = m_items.first().blockName;
    }

    // Each cell is given its width before its text, so that the text is
    // laid out once, at the width it is shown at.
    const int width = this->width();
    // The extra row is the header, so row r of the views shows data row r - 1.
    const qsizetype rowCount = rows.size() + 1;
    // Views left over from a longer table are deleted here, since removing a list only drops its
    // pointers; the others are kept and refilled.
    while (m_cells.size() > rowCount) {
        qDeleteAll(m_cells.last());
        m_cells.removeLast();
    }
    m_cells.resize(rowCount);
    for (qsizetype r = 0; r < rowCount; ++r) {
        QList<LinkifiedTextView *> &cells = m_cells[r];
        while (cells.size() > n)
            delete cells.takeLast();
        while (cells.size() < n) {
            auto *cell = new LinkifiedTextView(m_context, this);
            // A child made after its parent is on screen stays hidden until it is shown.
            cell->show();
            cells.append(cell);
        }
        for (qsizetype c = 0; c < n; ++c) {
            LinkifiedTextView::Source source;
            if (r == 0) {
                source = header;
                source.text = m_columns.at(c);
            } else {
                const TableSplit::Row &row = rows.at(r - 1);
                source = LinkifiedTextView::Source::forItem(row.item, ItemType::table);
                // Relies on dataRows, which was given n, returning at least n cells for every row.
                source.text = row.cells.at(c);
                source.foregroundColor = theme.color(Theme::secondary);
                source.fontScale = dataScale;
                source.highlightsOnly = true;
            }
            LinkifiedTextView *cell = cells.at(c);
            const int textWidth = textSpan(int(c), int(n), width).second;
            if (cell->width() != textWidth)
                cell->resize(textWidth, cell->height());
            cell->setSource(source);
        }
    }
    setAccessibleName(TableSplit::accessibleLabel(n, m_items.size()));
    // The width may be the same while the texts, and so the row heights, are new; without this
    // reset placeCells would keep the former geometry.
    m_geometryWidth = -1;
    placeCells();
    updateGeometry();
    update();
}

// Stacks the rows from top to bottom, each as high as its tallest cell at the given width plus the
// margins. The result is returned and not stored, so that heightForWidth can try other widths.
// With no name and three rows 30 high, the tops are 0, 32 and 63 and the height is 93.
TableBlockView::Geometry TableBlockView::measure(int width) const
{
    Geometry geometry;
    if (m_name)
        geometry.nameHeight = nameTop + QFontMetrics(nameFont()).height() + nameBottom;
    const int n = int(m_columns.size());
    int y = geometry.nameHeight;
    for (qsizetype r = 0; r < m_cells.size(); ++r) {
        if (r == 1)
            y += ruleSpace;
        else if (r > 1)
            y += divider;
        int tallest = 0;
        for (int c = 0; c < n; ++c) {
            tallest = std::max(tallest, m_cells.at(r).at(c)->heightForWidth(textSpan(c, n, width).second));
        }
        // Without columns the rows collapse to nothing instead of keeping their margins.
        const int height = n > 0 ? tallest + 2 * cellTopBottom : 0;
        geometry.rowTops.append(y);
        geometry.rowHeights.append(height);
        y += height;
    }
    // The rule under the header is drawn even without data rows.
    if (m_cells.size() == 1)
        y += ruleSpace;
    geometry.height = y;
    return geometry;
}

int TableBlockView::heightForWidth(int width) const
{
    // The kept geometry answers for the width the cells are placed at; other widths are measured
    // afresh at each call.
    if (width == m_geometryWidth)
        return m_geometry.height;
    return measure(width).height;
}

QSize TableBlockView::sizeHint() const
{
    const int width = this->width() > 1 ? this->width() : 300;
    return QSize(width, heightForWidth(width));
}

QSize TableBlockView::minimumSizeHint() const
{
    return QSize(0, 0);
}

void TableBlockView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

void TableBlockView::placeCells()
{
    const int w = width();
    // A resize that changes only the height needs no new layout.
    if (w == m_geometryWidth)
        return;
    m_geometry = measure(w);
    m_geometryWidth = w;
    const int n = int(m_columns.size());
    for (qsizetype r = 0; r < m_cells.size(); ++r) {
        for (int c = 0; c < n; ++c) {
            const auto [left, textWidth] = textSpan(c, n, w);
            // Every cell gets the row's height less the margins, that is the height of the tallest
            // cell in the row.
            m_cells.at(r).at(c)->setGeometry(left, m_geometry.rowTops.at(r) + cellTopBottom, textWidth,
                                             std::max(0, m_geometry.rowHeights.at(r) - 2 * cellTopBottom));
        }
    }
}

QList<QStringList> TableBlockView::shownCells() const
{
    QList<QStringList> rows;
    for (const QList<LinkifiedTextView *> &cells : m_cells) {
        QStringList texts;
        for (const LinkifiedTextView *cell : cells)
            texts.append(cell->shownText().text);
        rows.append(texts);
    }
    return rows;
}

void TableBlockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = m_context.theme();
    const QColor table = theme.color(Theme::table);
    const auto faded = [](QColor color, qreal opacity) {
        // Scales the colour's own alpha, so a theme colour that is already translucent gets
        // fainter still.
        color.setAlphaF(float(color.alphaF() * opacity));
        return color;
    };
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(card, faded(table, 0.05));
    // Keeps the square header tint and the rules inside the rounded corners.
    painter.setClipPath(card);

    if (m_name) {
        painter.setPen(table);
        const QRect box(nameSide, nameTop, std::max(0, width() - 2 * nameSide), m_geometry.nameHeight - nameTop - nameBottom);
        DrawnText::drawLine(&painter, box, shownName(), nameFont(), Qt::AlignLeft | Qt::AlignVCenter,
                            QRect(0, 0, width(), m_geometry.nameHeight));
    }
    if (m_geometry.rowTops.isEmpty())
        return;

    const int n = int(m_columns.size());
    const int w = width();
    const QColor rule = faded(theme.color(Theme::secondary), 0.15);
    const auto verticalRules = [&](int top, int height) {
        for (int c = 1; c < n; ++c) {
            // The pixel just left of a column's edge is the one textSpan leaves out of the cell
            // before it.
            const int x = int(std::round(columnLeft(c, n, w))) - verticalRule;
            painter.fillRect(QRect(x, top, verticalRule, height), rule);
        }
    };
    const int headerTop = m_geometry.rowTops.first();
    const int headerHeight = m_geometry.rowHeights.first();
    painter.fillRect(QRect(0, headerTop, w, headerHeight), faded(table, 0.12));
    verticalRules(headerTop, headerHeight);
    // The rule is 1.5 high and lies in the 2 pixels that measure sets aside under the header.
    painter.fillRect(QRectF(0, headerTop + headerHeight, w, headerRule), faded(table, 0.4));

    const QColor dividerColor = faded(TextStyles::dividerColor(theme.isDark()), 0.15);
    for (qsizetype r = 1; r < m_geometry.rowTops.size(); ++r) {
        const int top = m_geometry.rowTops.at(r);
        // The first data row has the header rule above it; from the second on, the divider fills
        // the pixel that measure added before the row.
        if (r > 1)
            painter.fillRect(QRect(0, top - divider, w, divider), dividerColor);
        verticalRules(top, m_geometry.rowHeights.at(r));
    }
}

} // namespace tessaly

#include "moc_TableBlockView.cpp"
