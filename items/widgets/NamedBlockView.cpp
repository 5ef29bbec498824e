/*
 * Builds the card from a header label and an inner column of rows, and paints the tint behind
 * both. setBlock() derives the accent from the first item, then passes line-number keys to the
 * KeyedViewList, which calls back for each view and so reaches the caller's maker. The accent is
 * shared state: restyle() puts it into the header's palette, while paintEvent() reads it afresh at
 * each paint.
 */
#include "NamedBlockView.h"

#include "CalloutCard.h"
#include "ItemViewContext.h"
#include "KeyedViewList.h"

#include "chrome/DrawnTextLabel.h"
#include "items/NamedBlockAccent.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessaly {

NamedBlockView::NamedBlockView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_header(new DrawnTextLabel(QString(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setWordWrap(true);
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_header);
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    layout->addLayout(rows);
    // The list gets the inner layout only, which keeps the header out of the views it manages.
    m_rows = std::make_unique<KeyedViewList>(rows);
    connect(&m_context, &ItemViewContext::themeChanged, this, &NamedBlockView::restyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &NamedBlockView::restyle);
    restyle();
}

// Defined here because the header only forward-declares KeyedViewList, and unique_ptr needs the
// complete type to delete it.
NamedBlockView::~NamedBlockView() = default;

void NamedBlockView::setBlock(const QString &name, const QList<NoteItem> &items, const ItemViewMaker &makeItemView)
{
    m_items = items;
    // An empty block has no first item and passes nullopt.
    const ThemeRoles::Role accent =
        NamedBlockAccent::forFirstItem(items.isEmpty() ? std::nullopt : std::optional<ItemType>(items.first().type));
    if (name != m_name || accent != m_accent) {
        m_name = name;
        m_accent = accent;
        m_header->setText(name.toUpper());
        restyle();
    }
    // Kept by line, which stays while an item is edited (row ids are
    // renewed by every sync), so that live views keep their state.
    QStringList keys;
    keys.reserve(items.size());
    for (const NoteItem &item : items)
        keys.append(QString::number(item.lineNumber));
    // The callback holds references to the arguments, so it is valid only until setBlock()
    // returns.
    m_rows->update(keys, [this, &items, &makeItemView](int index, QWidget *existing) {
        return makeItemView(items.at(index), existing, this);
    });
}

void NamedBlockView::restyle()
{
    QFont font = TextStyles::font(m_context.renderSettings().renderedFontSize() * 0.8, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_header->setFont(font);
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::WindowText, m_context.theme().color(m_accent));
    m_header->setPalette(palette);
    update();
}

void NamedBlockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = m_context.theme().color(m_accent);
    QColor bar = tint;
    // The theme colour's own alpha is scaled, not replaced: an accent of alpha 0.5 gives a tint of
    // 0.025 and a bar of 0.2.
    tint.setAlphaF(float(tint.alphaF() * 0.05));
    bar.setAlphaF(float(bar.alphaF() * 0.4));
    CalloutCard::paintCard(painter, QRectF(rect()), tint, bar);
}

} // namespace tessaly

#include "moc_NamedBlockView.cpp"
