/*
 * Builds one example of the cheat sheet: the typed lines stacked in a tinted frame, and below it a
 * bordered frame with the preview. The constructor does all the work; the box keeps only pointers
 * to the two frames. The preview widgets come from CheatSheetPreviewRows::make in the order of the
 * example's rows, so this code settles just their direction, spacing and alignment.
 */
#include "CheatSheetExampleBox.h"

#include "CheatSheetFrame.h"
#include "CheatSheetPreviewRows.h"

#include "themes/TextStyles.h"

#include <QBoxLayout>
#include <QLabel>

namespace tessaly {

CheatSheetExampleBox::CheatSheetExampleBox(const CheatSheetExample &example, const CheatSheetStyle &style,
                                           QWidget *parent)
    : QWidget(parent)
{
    // Takes an opacity and returns a paint, which works the tint out from the style passed at each
    // call. A finished QColor would keep the tint of the theme the box was built in.
    const auto faded = [](qreal opacity) {
        return [opacity](const CheatSheetStyle &now) {
            return TextStyles::withOpacity(now.color(Theme::renderedText), opacity);
        };
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_source = CheatSheetFrame::themed(style, 4, faded(0.08));
    m_source->setObjectName(QStringLiteral("source"));
    auto *lines = new QVBoxLayout(m_source);
    lines->setContentsMargins(8, 6, 8, 6);
    lines->setSpacing(0);
    const QFont mono = CheatSheetStyle::fixedFont(TextStyles::size(TextStyles::TextStyle::body));
    for (const QString &line : example.lines) {
        QLabel *label = CheatSheetStyle::plainLabel(line.isEmpty() ? QStringLiteral(" ") : line, mono, style,
                                                    CheatSheetStyle::paint(Theme::renderedText), true);
        label->setObjectName(QStringLiteral("sourceLine"));
        lines->addWidget(label);
    }
    layout->addWidget(m_source);

    m_panel = CheatSheetFrame::themed(style, 4, faded(0.04), faded(0.08));
    m_panel->setObjectName(QStringLiteral("panel"));
    auto *rows = new QBoxLayout(example.horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, m_panel);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(example.spacing);
    for (const CheatSheetPreviewRow &row : example.preview) {
        QWidget *widget = CheatSheetPreviewRows::make(row, style);
        // Cards and tiles are only as wide as their content.
        const bool narrow = row.kind == CheatSheetPreviewRow::Kind::calloutCard ||
                            row.kind == CheatSheetPreviewRow::Kind::mediaTile;
        // An empty alignment lets a row fill the panel's width, which wrapping text needs.
        rows->addWidget(widget, 0, narrow ? Qt::AlignLeft : Qt::Alignment());
    }
    layout->addWidget(m_panel);
}

} // namespace tessaly

#include "moc_CheatSheetExampleBox.cpp"
