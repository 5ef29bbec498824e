/*
 * Evaluates the lines of a math block through a model and shows each result as a text row under an
 * optional header. setBlock() hands the lines to the model, and the model's evaluated signal leads
 * to redraw(), which turns the results into rows. Quote and clock changes go to the model, while
 * theme and font size changes restyle the results it already has. Showing and hiding the widget is
 * passed on to the model too.
 */
#include "MathBlockView.h"

#include "ItemAccessibility.h"
#include "ItemViewContext.h"
#include "KeyedViewList.h"
#include "LinkifiedTextView.h"
#include "MathItemView.h"
#include "MathText.h"
#include "OutlineCard.h"

#include "chrome/DrawnTextLabel.h"
#include "rendered/RenderSettings.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessaly {

MathBlockView::MathBlockView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(MathViewModel::Mode::block, MathItemView::sources(context))
    , m_header(new DrawnTextLabel(QString(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OutlineCard::padding());
    layout->setSpacing(8);
    // A name that contains markup is shown as typed.
    m_header->setTextFormat(Qt::PlainText);
    m_header->setWordWrap(true);
    // Clicks on the header go through to the block beneath it.
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_header->hide();
    layout->addWidget(m_header);
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    layout->addLayout(rows);
    // The list is given the inner layout only, which keeps the header out of the rows it manages.
    m_rows = std::make_unique<KeyedViewList>(rows);

    connect(&m_model, &MathViewModel::evaluated, this, &MathBlockView::redraw);
    connect(&m_context, &ItemViewContext::quotesChanged, &m_model, &MathViewModel::quotesChanged);
    connect(&m_context, &ItemViewContext::clockMoved, &m_model, &MathViewModel::clockMoved);
    // Sent to the model rather than to redraw(); the number format itself is read in redraw(),
    // when evaluated arrives.
    connect(&m_context.renderSettings(), &RenderSettings::smartTypographyChanged, &m_model, &MathViewModel::evaluate);
    // The values stay the same here, so the existing results are drawn again without a new
    // evaluation.
    const auto restyle = [this] {
        restyleHeader();
        redraw();
    };
    connect(&m_context, &ItemViewContext::themeChanged, this, restyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, restyle);
    restyleHeader();
}

// Defined here because the header only declares KeyedViewList, and destroying the unique_ptr needs
// the complete type.
MathBlockView::~MathBlockView() = default;

void MathBlockView::setBlock(const QList<NoteItem> &items, const std::optional<QString> &name)
{
    // Stored before the model gets the lines, since redraw() limits its rows by the size of
    // m_items.
    m_items = items;
    // A block that starts without a name skips this and keeps the header hidden, as the
    // constructor left it.
    if (name != m_name) {
        m_name = name;
        m_header->setVisible(name.has_value());
        m_header->setText(name ? name->toUpper() : QString());
    }
    QStringList lines;
    lines.reserve(items.size());
    for (const NoteItem &item : items)
        lines.append(item.content);
    m_model.setLines(lines);
}

QLabel *MathBlockView::header() const
{
    // The label exists either way; callers get it only while it is in use.
    return m_name ? m_header : nullptr;
}

void MathBlockView::restyleHeader()
{
    // The header is smaller than the rows: a rendered size of 15 gives 12.
    QFont font = MathText::baseFont(m_context.renderSettings().renderedFontSize() * 0.8);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_header->setFont(font);
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::WindowText, m_context.theme().color(Theme::math));
    m_header->setPalette(palette);
}

void MathBlockView::redraw()
{
    const QList<MathEvaluator::BlockLineResult> &results = m_model.blockResults();
    // One row for each line that has a result.
    const qsizetype count = std::min(m_items.size(), results.size());
    const MathPresentation::NumberText number = MathText::numberFormat(m_context.renderSettings().smartTypography());
    const double size = m_context.renderSettings().renderedFontSize();
    // Rows are keyed by position, not by content, so an edited line keeps its widget and only gets
    // a new text. Going from three lines to two drops key 2.
    QStringList keys;
    for (qsizetype i = 0; i < count; ++i)
        keys.append(QString::number(i));
    m_rows->update(keys, [&](int index, QWidget *existing) -> QWidget * {
        auto *row = static_cast<LinkifiedTextView *>(existing);
        if (!row) {
            row = new LinkifiedTextView(m_context, this);
            ItemAccessibility::combineChildren(row);
        }
        const MathPresentation::Line line = MathPresentation::blockLine(results.at(index), number);
        // Set as a ready text, with no source, so a row cannot follow the theme or font size by
        // itself. This is why the restyle handler calls redraw().
        row->setAttributedText(MathText::attributed(line, m_context.theme(), size));
        row->setAccessibleName(line.accessibleLabel);
        return row;
    });
    update();
}

QList<LinkifiedTextView *> MathBlockView::rowViews() const
{
    QList<LinkifiedTextView *> rows;
    // The cast holds because the callback in redraw() creates nothing but LinkifiedTextView rows
    // for this list.
    for (QWidget *widget : m_rows->widgets())
        rows.append(static_cast<LinkifiedTextView *>(widget));
    return rows;
}

QStringList MathBlockView::shownRows() const
{
    QStringList rows;
    for (const LinkifiedTextView *row : rowViews())
        rows.append(row->shownText().text);
    return rows;
}

void MathBlockView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.setShown(true);
}

void MathBlockView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Pairs with showEvent(), so that the model knows when the block is out of sight.
    m_model.setShown(false);
}

void MathBlockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    OutlineCard::paint(painter, QRectF(rect()), m_context.theme().color(Theme::math));
}

} // namespace tessaly

#include "moc_MathBlockView.cpp"
