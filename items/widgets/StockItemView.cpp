/*
 * Shows one ticker as a row whose form (none, loading, unavailable, quote or stale quote) is
 * derived from the service's state. setItem() sets the ticker, and requestQuote() asks for it at
 * once and then on a timer. The service's signals and the timer both end in updateRow(), which
 * replaces m_row and repaints only on a real difference. layout() turns m_row and the font size
 * into fonts and a height, used by both sizeHint() and paintEvent(). Requests run only while the
 * row is visible, and losing the active window stops them.
 */
#include "StockItemView.h"

#include "ItemViewContext.h"
#include "ProgressSpinner.h"

#include "chrome/PlainToolTip.h"
#include "documents/PreviewStyle.h"
#include "items/StockPriceService.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace tessaly {

namespace {

constexpr qreal rowPadding = 4;     // above and below every form
constexpr qreal columnSpacing = 8;  // between the columns of a quote row
constexpr qreal minimumGap = 8;     // the least room between the columns
constexpr qreal stockLineSpacing = 2;    // between the lines of a column
constexpr qreal stockSymbolSpacing = 6;  // between the parts of a loading or unavailable row
constexpr qreal clockSpacing = 4;   // between a stale ticker and its clock
constexpr qreal stockSpinnerSize = 16;   // the small progress indicator

qreal lineHeight(const QFont &font)
{
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

// The fonts and heights of the row at the current font size.
struct StockItemView::Layout {
    QFont ticker;
    QFont name;
    QFont price;
    QFont change;
    QFont unavailable;
    qreal clockSize = 0;
    qreal warningSize = 0;
    // The whole row with its padding above and below, or 0 when nothing is drawn.
    qreal height = 0;
};

StockItemView::StockItemView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_service(context.stockService())
    , m_requests(new QTimer(this))
    , m_spin(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_spin->setInterval(ProgressSpinner::stepMs);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % ProgressSpinner::ticks;
        update();
    });
    connect(m_requests, &QTimer::timeout, this, &StockItemView::requestQuote);
    // Fonts are not stored, so measuring and painting again is enough; the cut name notices a new
    // font by itself in paintEvent().
    const auto redraw = [this] {
        updateGeometry();
        update();
    };
    connect(&m_context, &ItemViewContext::themeChanged, this, redraw);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, redraw);
    // The service is optional. Without it the row never hears of changes and works from a default
    // fetch state.
    if (m_service) {
        // Every write the service announces for this ticker may change the
        // row; writes for other tickers are not looked at.
        const auto changed = [this](const QString &key) {
            // The signals carry the service's own key, so the ticker is put through the same
            // function before comparing.
            if (key == StockPriceService::key(m_ticker))
                updateRow();
        };
        connect(m_service, &StockPriceService::cacheChanged, this, changed);
        connect(m_service, &StockPriceService::inFlightChanged, this, changed);
        connect(m_service, &StockPriceService::failuresChanged, this, changed);
        connect(m_service, &StockPriceService::unchangedCountChanged, this, changed);
    }
}

StockItemView::~StockItemView() = default;

void StockItemView::setItem(const NoteItem &item)
{
    m_item = item;
    const QString ticker = StockRow::tickerOf(item.content);
    // An edit that leaves the ticker alone must not restart the timer or send another request. A
    // row of form none goes on regardless, so that it is hidden explicitly even when its ticker
    // was empty before too.
    if (ticker == m_ticker && m_row.form != StockRow::Form::none)
        return;
    m_ticker = ticker;
    updateRow();
    // Shown or hidden explicitly, so that an empty ticker stays out of a
    // layout when its parent is shown.
    if (parentWidget())
        setVisible(!m_ticker.isEmpty());
    // For a row that is not visible this only stops the timer; showEvent() starts the requests
    // later.
    startRequests();
}

QColor StockItemView::changeColor() const
{
    const bool dark = m_context.theme().isDark();
    // A quote that does not say which way it moved is coloured as rising.
    return m_row.rising.value_or(true) ? TextStyles::systemGreen(dark) : TextStyles::systemRed(dark);
}

qreal StockItemView::rowOpacity() const
{
    return m_row.form == StockRow::Form::quoteStale ? 0.7 : 1.0;
}

bool StockItemView::isRequesting() const
{
    return m_requests->isActive();
}

void StockItemView::updateRow()
{
    const StockRow row = StockRow::of(
        m_ticker, m_service ? m_service->state(m_ticker) : StockPriceService::FetchState{});
    // The spinner is settled before the comparison below. A loading row that is shown again has an
    // unchanged m_row, and returning first would leave its spinner standing still.
    const bool loading = row.form == StockRow::Form::loading;
    if (loading && isVisible() && !m_spin->isActive())
        m_spin->start();
    else if (!loading)
        m_spin->stop();
    if (row == m_row)
        return;
    m_row = row;
    // The cut name is remembered by room and font, not by the name itself, so a new row must drop
    // it or the old name could be drawn.
    m_elidedName = {};
    setAccessibleName(m_row.texts().join(QLatin1Char(' ')));
    // value(1) gives an empty string if there is no second text. Only this form has a tip, as its
    // message may be cut in the row.
    setToolTip(m_row.form == StockRow::Form::unavailable ? PlainToolTip::text(m_row.texts().value(1)) : QString());
    // A different form, or a name or change that comes or goes, can alter the height.
    updateGeometry();
    update();
}

void StockItemView::startRequests()
{
    // Stopped first, so that a hidden row or an empty ticker ends with no timer running.
    m_requests->stop();
    if (!isVisible() || m_ticker.isEmpty())
        return;
    requestQuote();
    m_requests->start(m_context.timings().quoteRefreshMs);
}

void StockItemView::requestQuote()
{
    // Skipped without a service or a ticker, but the row is still brought up to date below.
    if (m_service && !m_ticker.isEmpty())
        m_service->request({m_ticker});
    // Time alone moves a quote out of its freshness; look again.
    updateRow();
}

bool StockItemView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window behind others asks for no quotes: the next one goes out
    // when it is active again.
    if (event->type() == QEvent::WindowDeactivate) {
        // Both timers stop; neither m_row nor the spinner's step is reset, so the row stays as
        // last drawn.
        m_requests->stop();
        m_spin->stop();
    } else if (event->type() == QEvent::WindowActivate && isVisible() && !m_requests->isActive()) {
        // This also revives the spinner: requestQuote() ends in updateRow(), which starts it if
        // the row is still loading.
        startRequests();
    }
    return handled;
}

void StockItemView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startRequests();
    // Needed besides the call above, which returns before any update when the ticker is empty.
    updateRow();
}

void StockItemView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_requests->stop();
    m_spin->stop();
}

StockItemView::Layout StockItemView::layout() const
{
    const qreal s = m_context.renderSettings().renderedFontSize();
    // Fresh and stale quotes share fonts and height, so a quote going stale does not make the row
    // jump.
    const bool quote = m_row.form == StockRow::Form::quote || m_row.form == StockRow::Form::quoteStale;
    Layout l;
    l.ticker = TextStyles::font(0.93 * s, quote ? QFont::DemiBold : QFont::Medium, true);
    l.name = TextStyles::font(0.73 * s);
    l.price = TextStyles::font(0.93 * s, QFont::Medium, true);
    l.change = TextStyles::font(0.73 * s, QFont::Normal, true);
    l.unavailable = TextStyles::font(0.8 * s);
    l.clockSize = 0.73 * s;
    l.warningSize = 0.67 * s;
    switch (m_row.form) {
    case StockRow::Form::none:
        l.height = 0;
        break;
    case StockRow::Form::quote:
    case StockRow::Form::quoteStale: {
        // Each column is one line, or two with a gap. With lines of 18 and 14, a named ticker
        // takes 18 + 2 + 14 = 34 and a price without a change 18, so the row is 34 high, or 42
        // with padding.
        const qreal left = lineHeight(l.ticker) + (m_row.name ? stockLineSpacing + lineHeight(l.name) : 0);
        const qreal right = lineHeight(l.price) + (m_row.change ? stockLineSpacing + lineHeight(l.change) : 0);
        l.height = std::max(left, right);
        break;
    }
    case StockRow::Form::loading:
        l.height = std::max(stockSpinnerSize, lineHeight(l.ticker));
        break;
    case StockRow::Form::unavailable:
        l.height = std::max({l.warningSize, lineHeight(l.ticker), lineHeight(l.unavailable)});
        break;
    }
    // Form none keeps exactly 0, without padding, so that it takes no height.
    if (l.height > 0)
        l.height += 2 * rowPadding;
    return l;
}

QSize StockItemView::sizeHint() const
{
    const Layout l = layout();
    // The name is not counted, because painting cuts it to the room left. A ticker 40 wide and a
    // price 50 wide ask for 40 + 16 + 8 + 50 = 114.
    const qreal width = QFontMetricsF(l.ticker).horizontalAdvance(m_ticker) + 2 * columnSpacing + minimumGap +
                        QFontMetricsF(l.price).horizontalAdvance(m_row.price);
    return QSize(int(std::ceil(width)), int(std::ceil(l.height)));
}

QSize StockItemView::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void StockItemView::paintEvent(QPaintEvent *)
{
    if (m_row.form == StockRow::Form::none)
        return;
    const Layout l = layout();
    const Theme &theme = m_context.theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The stale row is dimmed as a whole.
    p.setOpacity(rowOpacity());
    const qreal ratio = devicePixelRatioF();
    const qreal top = rowPadding;
    // The centre of the content between the paddings: a height of 42 gives 4 + 34 / 2 = 21.
    const qreal middle = top + (l.height - 2 * rowPadding) / 2;
    const QFontMetricsF tickerMetrics(l.ticker);

    // Here x is the left edge, while centreY is the vertical middle of the symbol.
    const auto symbol = [&](const QString &name, const QColor &color, qreal size, qreal x, qreal centreY) {
        const QImage image = PreviewStyle::symbol(name, color, size, ratio);
        p.drawImage(QPointF(x, centreY - size / 2), image);
    };
    // Centres the line on centreY and returns where the text ends, so that the next part can
    // follow it. With centre 21, height 18 and ascent 14 the baseline is 21 - 9 + 14 = 26.
    const auto textAt = [&](const QFont &font, const QColor &color, const QString &text, qreal x, qreal centreY) {
        const QFontMetricsF metrics(font);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()), text);
        return x + metrics.horizontalAdvance(text);
    };

    switch (m_row.form) {
    case StockRow::Form::none:
        return;
    case StockRow::Form::loading: {
        // The spinner is placed by its centre, so half its size puts its box at the left edge; the
        // ticker follows at 16 + 6 = 22.
        ProgressSpinner::paint(p, QPointF(stockSpinnerSize / 2, middle), stockSpinnerSize, theme.color(Theme::secondary),
                               m_spinStep);
        textAt(l.ticker, theme.color(Theme::stock), m_ticker, stockSpinnerSize + stockSymbolSpacing, middle);
        return;
    }
    case StockRow::Form::unavailable: {
        const QColor secondary = theme.color(Theme::secondary);
        symbol(QStringLiteral("exclamationmark.triangle.fill"), secondary, l.warningSize, 0, middle);
        qreal x = textAt(l.ticker, theme.color(Theme::stock), m_ticker, l.warningSize + stockSymbolSpacing, middle);
        x += stockSymbolSpacing;
        // Why web requests cannot be made may not fit: cut, whole in the
        // row's tip.
        textAt(l.unavailable, secondary,
               QFontMetricsF(l.unavailable).elidedText(m_row.texts().value(1), Qt::ElideRight, std::max<qreal>(0, width() - x)),
               x, middle);
        return;
    }
    case StockRow::Form::quote:
    case StockRow::Form::quoteStale:
        break;
    }

    // The first lines of both columns share a baseline.
    const QFontMetricsF priceMetrics(l.price);
    const qreal firstLine = std::max(lineHeight(l.ticker), lineHeight(l.price));
    // The larger ascent wins, so neither text rises above the padding: ascents of 14 and 13 put
    // both baselines at 4 + 14 = 18.
    const qreal baseline = top + std::max(tickerMetrics.ascent(), priceMetrics.ascent());
    p.setFont(l.ticker);
    p.setPen(theme.color(Theme::stock));
    p.drawText(QPointF(0, baseline), m_ticker);
    if (m_row.form == StockRow::Form::quoteStale)
        symbol(QStringLiteral("clock"), theme.color(Theme::secondary), l.clockSize,
               tickerMetrics.horizontalAdvance(m_ticker) + clockSpacing, top + tickerMetrics.height() / 2);

    const QFontMetricsF changeMetrics(l.change);
    // The wider of price and change sets the right column's width, which limits the name further
    // down.
    qreal rightWidth = priceMetrics.horizontalAdvance(m_row.price);
    if (m_row.change)
        rightWidth = std::max(rightWidth, changeMetrics.horizontalAdvance(*m_row.change));
    p.setFont(l.price);
    p.setPen(theme.color(Theme::renderedText));
    p.drawText(QPointF(width() - priceMetrics.horizontalAdvance(m_row.price), baseline), m_row.price);
    // Counted from the taller first line, so the name and the change start at the same height even
    // if the fonts above them differ.
    const qreal secondLine = top + firstLine + stockLineSpacing;
    if (m_row.change) {
        p.setFont(l.change);
        p.setPen(changeColor());
        p.drawText(QPointF(width() - changeMetrics.horizontalAdvance(*m_row.change), secondLine + changeMetrics.ascent()),
                   *m_row.change);
    }
    if (m_row.name) {
        // One line at most: a long name is cut before the price column.
        const QFontMetricsF nameMetrics(l.name);
        // At a width of 300 with a right column of 60, the name gets 300 - 60 - 16 - 8 = 216. A
        // row too narrow for this gives 0, not a negative width.
        const qreal room = std::max<qreal>(0, width() - rightWidth - 2 * columnSpacing - minimumGap);
        // Cut again only when the room or the font differs, so that ordinary repaints reuse the
        // text.
        if (m_elidedName.room != room || m_elidedName.font != l.name)
            m_elidedName = {room, l.name, nameMetrics.elidedText(*m_row.name, Qt::ElideRight, room)};
        p.setFont(l.name);
        p.setPen(theme.color(Theme::secondary));
        // Marks stacked on a letter reach far above its line: they stay
        // within it rather than draw over the ticker.
        p.setClipRect(QRectF(0, secondLine - stockLineSpacing, room, lineHeight(l.name) + stockLineSpacing));
        // Drawn last, because the clip set above stays on the painter and would cut off whatever
        // came after.
        p.drawText(QPointF(0, secondLine + nameMetrics.ascent()), m_elidedName.text);
    }
}

} // namespace tessaly

#include "moc_StockItemView.cpp"
