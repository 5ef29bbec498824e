/*
 * Lays out one prefix row as three labels: two cells of fixed width and a description that takes
 * what is left and wraps. The label cell's width depends on the style alone, not on the row, so
 * the descriptions of rows built with one style start at the same place. Fonts and the shortened
 * label are settled at construction, while the colours are given as paints.
 */
#include "CheatSheetPrefixRowView.h"

#include "cheatsheet/CheatSheetBuilder.h"
#include "chrome/PlainToolTip.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace tessaly {

int CheatSheetPrefixRowView::labelWidthFor(const CheatSheetStyle &style)
{
    constexpr double defaultSize = 15;
    const QFontMetrics metrics(style.bodyFont(QFont::Medium));
    int widest = 0;
    for (const ItemType type : ItemType::allCases())
        widest = std::max(widest, metrics.horizontalAdvance(CheatSheetBuilder::shortLabel(type)));
    // At size 15 this gives 80, at 18 it gives 96, and at 20 it rounds 106.67 up to 107. The
    // widest kind's label wins where the font runs wider than that.
    return std::max(int(std::ceil(labelWidth * style.fontSize / defaultSize)), widest);
}

CheatSheetPrefixRowView::CheatSheetPrefixRowView(const CheatSheetPrefixRow &row, const CheatSheetStyle &style,
                                                 QWidget *parent)
    : QWidget(parent)
{
    // Holds copies of the kind and palette rather than the row, since the paint may be called
    // after the row is gone. A kind goes before a callout if both are set.
    const auto prefixColor = [type = row.type,
                              palette = row.callout ? std::optional(row.callout->paletteColorId()) : std::nullopt](
                                 const CheatSheetStyle &now) {
        if (type)
            return now.kindColor(*type);
        if (palette)
            return PreviewStyle::calloutBase(*palette, now.theme.isDark());
        return now.color(Theme::secondary);
    };

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_prefix = CheatSheetStyle::plainLabel(
        row.prefix, CheatSheetStyle::fixedFont(TextStyles::size(TextStyles::TextStyle::body)), style, prefixColor);
    m_prefix->setFixedWidth(prefixWidth);
    m_prefix->setAlignment(Qt::AlignCenter);
    m_prefix->setObjectName(QStringLiteral("prefix"));
    layout->addWidget(m_prefix, 0, Qt::AlignVCenter);

    // A label longer than its cell is cut with an ellipsis; the whole name
    // stays the accessible name and the tool tip.
    const QFont labelFont = style.bodyFont(QFont::Medium);
    const int width = labelWidthFor(style);
    // Measured with the same font the label is given; another font would cut the text at the wrong
    // place.
    const QString shown = QFontMetrics(labelFont).elidedText(row.label, Qt::ElideRight, width);
    m_label = CheatSheetStyle::plainLabel(shown, labelFont, style, CheatSheetStyle::paint(Theme::renderedText));
    m_label->setFixedWidth(width);
    m_label->setAccessibleName(row.label);
    if (shown != row.label)
        m_label->setToolTip(PlainToolTip::text(row.label));
    m_label->setObjectName(QStringLiteral("label"));
    layout->addWidget(m_label, 0, Qt::AlignVCenter);

    m_description = CheatSheetStyle::plainLabel(row.description, style.bodyFont(), style,
                                                CheatSheetStyle::paint(Theme::secondary), true);
    m_description->setObjectName(QStringLiteral("description"));
    layout->addWidget(m_description, 1, Qt::AlignVCenter);
    setAccessibleName(row.prefix + QLatin1Char(' ') + row.label);
}

} // namespace tessaly

#include "moc_CheatSheetPrefixRowView.cpp"
