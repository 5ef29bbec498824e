/*
 * Arranges a header and a keyed list that mixes quote rows with dividers, and runs a timer for the
 * card's joint quote requests. setBlock() updates the header and views only; the tickers to ask
 * for are gathered in showEvent() and dropped in hideEvent(). Window activation pauses and resumes
 * the timer without touching that list. applyTheme() restyles the header and dividers, while each
 * row listens for theme changes itself.
 */
#include "StockBlockView.h"

#include "ItemViewContext.h"
#include "KeyedViewList.h"
#include "StockItemView.h"

#include "chrome/DrawnTextLabel.h"
#include "items/StockPriceService.h"
#include "items/StockRow.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Dividers are plain widgets in the same list as the rows; dividerCount() and applyTheme() tell
// them apart by this object name.
const char *const dividerName = "stockDivider";

void colourDivider(QWidget *divider, bool isDark)
{
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, TextStyles::withOpacity(TextStyles::dividerColor(isDark), 0.3));
    divider->setPalette(palette);
}

} // namespace

StockBlockView::StockBlockView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_header(new DrawnTextLabel(QString(), this))
    , m_requests(new QTimer(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 12);
    outer->setSpacing(8);
    m_header->setTextFormat(Qt::PlainText);
    // Hidden from the start, because m_name begins empty: a first setBlock() without a name sees
    // no change and leaves the header alone.
    m_header->hide();
    outer->addWidget(m_header);
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    outer->addLayout(rows);
    m_rows = std::make_unique<KeyedViewList>(rows);

    connect(m_requests, &QTimer::timeout, this, &StockBlockView::requestQuotes);
    connect(&m_context, &ItemViewContext::themeChanged, this, &StockBlockView::applyTheme);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &StockBlockView::applyTheme);
    // Has to follow the creation of m_rows, whose widgets it walks through.
    applyTheme();
}

// Defined where KeyedViewList is a complete type, as deleting it through the unique_ptr requires.
StockBlockView::~StockBlockView() = default;

void StockBlockView::setBlock(const QList<NoteItem> &items, const std::optional<QString> &name)
{
    m_items = items;
    // No name and an empty name are different values here: only the former hides the header.
    if (name != m_name) {
        m_name = name;
        m_header->setText(name ? name->toUpper() : QString());
        m_header->setVisible(name.has_value());
    }
    // Each row with the divider after it, but the last.
    QStringList keys;
    const qint64 lastLine = items.isEmpty() ? 0 : items.last().lineNumber;
    for (const NoteItem &item : items) {
        keys.append(QStringLiteral("row-%1").arg(item.lineNumber));
        if (item.lineNumber != lastLine)
            keys.append(QStringLiteral("divider-%1").arg(item.lineNumber));
    }
    // The index counts keys, dividers included, so it cannot be used on items; the key says which
    // item is meant. The captured references hold only during this call.
    m_rows->update(keys, [this, &keys, &items](int index, QWidget *existing) -> QWidget * {
        const QString &key = keys.at(index);
        if (key.startsWith(QLatin1String("divider-"))) {
            // A kept divider needs no new colour, since applyTheme() recolours those in the list.
            if (existing)
                return existing;
            auto *divider = new QWidget(this);
            divider->setObjectName(QLatin1String(dividerName));
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            colourDivider(divider, m_context.theme().isDark());
            return divider;
        }
        // Skips the four characters of the row prefix: row-12 gives 12.
        const qint64 line = key.mid(4).toLongLong();
        // The cast gives null both for a missing view and for one of another class, and either way
        // a new row is made.
        auto *row = qobject_cast<StockItemView *>(existing);
        if (!row)
            row = new StockItemView(m_context, this);
        for (const NoteItem &item : items) {
            if (item.lineNumber == line) {
                row->setItem(item);
                break;
            }
        }
        return row;
    });
}

QLabel *StockBlockView::header() const
{
    // The label itself exists all the time; callers get it only while it stands for a name.
    return m_name ? m_header : nullptr;
}

QList<StockItemView *> StockBlockView::rowViews() const
{
    QList<StockItemView *> rows;
    for (QWidget *widget : m_rows->widgets()) {
        if (auto *row = qobject_cast<StockItemView *>(widget))
            rows.append(row);
    }
    return rows;
}

int StockBlockView::dividerCount() const
{
    int count = 0;
    for (QWidget *widget : m_rows->widgets())
        count += widget->objectName() == QLatin1String(dividerName);
    return count;
}

bool StockBlockView::isRequesting() const
{
    return m_requests->isActive();
}

bool StockBlockView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window behind others asks for no quotes: the card asks again for
    // the tickers it holds when the window is active again.
    if (event->type() == QEvent::WindowDeactivate) {
        // Only the timer stops. m_requested is kept, since the activation branch needs it to
        // resume.
        m_requests->stop();
    } else if (event->type() == QEvent::WindowActivate && isVisible() && !m_requested.isEmpty()
               && !m_requests->isActive()) {
        // Asked at once, because the timer first fires after a whole interval. The check that the
        // timer is idle keeps an activation just after showing from asking twice.
        requestQuotes();
        m_requests->start(m_context.timings().quoteRefreshMs);
    }
    return handled;
}

void StockBlockView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The tickers of the items held now, each once; later edits of the
    // items do not change them while the card stays shown.
    m_requested.clear();
    for (const NoteItem &item : std::as_const(m_items)) {
        const QString ticker = StockRow::tickerOf(item.content);
        if (!ticker.isEmpty() && !m_requested.contains(ticker))
            m_requested.append(ticker);
    }
    // Stopped before the check for tickers, so that a card left without any has no timer running.
    m_requests->stop();
    if (m_requested.isEmpty())
        return;
    requestQuotes();
    m_requests->start(m_context.timings().quoteRefreshMs);
}

void StockBlockView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_requests->stop();
    // Emptied so that requestedTickers() reports none while hidden. The next showEvent() gathers
    // them anew, which is how edited tickers get in.
    m_requested.clear();
}

void StockBlockView::requestQuotes()
{
    // The service is looked up at each request and may be null; the timer then keeps running
    // without effect.
    if (StockPriceService *service = m_context.stockService())
        service->request(m_requested);
}

void StockBlockView::applyTheme()
{
    const Theme &theme = m_context.theme();
    QFont font = TextStyles::font(m_context.renderSettings().renderedFontSize() * 0.8, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_header->setFont(font);
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::WindowText, theme.color(Theme::tertiary));
    m_header->setPalette(palette);
    // Only the dividers are recoloured here; the quote rows repaint on the same signals by
    // themselves.
    for (QWidget *widget : m_rows->widgets()) {
        if (widget->objectName() == QLatin1String(dividerName))
            colourDivider(widget, theme.isDark());
    }
    update();
}

void StockBlockView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(card, m_context.theme().color(Theme::codeBlockBackground));
}

} // namespace tessaly

#include "moc_StockBlockView.cpp"
