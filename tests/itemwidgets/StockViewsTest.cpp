// The stock row and the stock block card over a stock service whose quote
// client talks to local servers, with a manual clock.

#include "ItemViewFixture.h"
#include "QuoteServers.h"

#include "items/StockPriceService.h"
#include "items/widgets/StockBlockView.h"
#include "items/widgets/StockItemView.h"
#include "themes/TextStyles.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Form = StockRow::Form;
using Request = LocalHttpServer::Request;

class StockViewsTest : public ItemViewFixture, public QuoteServers {
protected:
    void SetUp() override
    {
        ItemViewFixture::SetUp();
        ASSERT_TRUE(listening());
        service = std::make_unique<StockPriceService>(*session, clock, delays);
        context->setStockService(service.get());
        ItemViewContext::Timings timings = context->timings();
        timings.quoteRefreshMs = 20;
        context->setTimings(timings);
        window.resize(500, 300);
        window.setLayout(new QVBoxLayout);
    }

    // A row in a shown window.
    StockItemView *showRow(const QString &content)
    {
        auto *view = new StockItemView(*context, &window);
        view->setItem(item(ItemType::stock, content, 1));
        window.layout()->addWidget(view);
        window.show();
        return view;
    }

    // Chart answers by ticker: a price and previous close, or a status.
    void answerCharts(const QHash<QString, LocalHttpServer::Answer> &charts)
    {
        answer = [charts](Host host, const Request &request) {
            if (isChart(request)) {
                const QString ticker = request.path().section(QLatin1Char('/'), -1);
                return charts.value(ticker, LocalHttpServer::status(404));
            }
            return working(host, request);
        };
    }

    bool settled() const { return service->inFlight().isEmpty(); }
    // The row's layout has given it the height its form asks for: a form
    // with a name line is taller, and the window lays the row out again
    // only on a later turn of the event loop.
    static bool laidOut(const StockItemView *row) { return row->height() == row->sizeHint().height(); }

    std::unique_ptr<StockPriceService> service;
    QWidget window;
};

TEST_F(StockViewsTest, RowShowsEachFormOfItsTickersState)
{
    answerCharts({{"AAPL", LocalHttpServer::status(200, chartBody(187.456, 180))},
                  {"DOWN", LocalHttpServer::status(200, chartBody(98, 100, ""))}});
    StockItemView *apple = showRow(QStringLiteral("  aapl "));
    StockItemView *down = showRow(QStringLiteral("down"));
    StockItemView *missing = showRow(QStringLiteral("nope"));
    StockItemView *odd = showRow(QStringLiteral("$aapl"));
    // Asked for as soon as they are shown: loading until the answers are in.
    EXPECT_EQ(apple->row().form, Form::loading);
    EXPECT_EQ(apple->row().texts(), QStringList{"AAPL"});
    EXPECT_GT(apple->sizeHint().height(), 0);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    struct Case {
        StockItemView *view;
        Form form;
        QStringList texts;
    };
    const Case cases[] = {
        {apple, Form::quote, {"AAPL", "\u2068Apple Inc.\u2069", "187.46", "+7.46 (4.14%)"}},
        {down, Form::quote, {"DOWN", "98.00", "-2.00 (-2.00%)"}},
        {missing, Form::unavailable, {"NOPE", "Unavailable"}},
        {odd, Form::unavailable, {"$AAPL", "Unavailable"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texts.first().toStdString());
        EXPECT_EQ(c.view->row().form, c.form);
        EXPECT_EQ(c.view->row().texts(), c.texts);
        EXPECT_EQ(c.view->accessibleName(), c.texts.join(QLatin1Char(' ')));
        EXPECT_EQ(c.view->rowOpacity(), 1.0);
    }
    EXPECT_EQ(apple->changeColor(), TextStyles::systemGreen(false));
    EXPECT_EQ(down->changeColor(), TextStyles::systemRed(false));
    // "$AAPL" never reached the network.
    for (const Seen &s : charts())
        EXPECT_NE(s.path(), QStringLiteral("/v8/finance/chart/$AAPL"));

    // Expired, and the next fetch fails: the old quote, dimmed.
    clock.advance(60);
    answerCharts({});
    ASSERT_TRUE(waitUntil([&] { return apple->row().form == Form::quoteStale; }));
    EXPECT_EQ(apple->row().texts(), (QStringList{"AAPL", "\u2068Apple Inc.\u2069", "187.46", "+7.46 (4.14%)"}));
    EXPECT_EQ(apple->rowOpacity(), 0.7);
}

TEST_F(StockViewsTest, MarksStackedOnANameStayOffTheTickersLine)
{
    // A name of one letter with the most marks a letter keeps, then the
    // letter alone: the ticker's line is drawn the same under both.
    QByteArray stacked = "A";
    for (int i = 0; i < 30; ++i)
        stacked += "\xCC\x81";
    answerCharts({{"MARK", LocalHttpServer::status(200, chartBody(10, 9, stacked))}});
    StockItemView *row = showRow(QStringLiteral("MARK"));
    ASSERT_TRUE(waitUntil([&] { return row->row().form == Form::quote && laidOut(row); }));
    const QImage withMarks = row->grab().toImage();

    answerCharts({{"MARK", LocalHttpServer::status(200, chartBody(10, 9, "A"))}});
    clock.advance(60);
    ASSERT_TRUE(waitUntil([&] { return row->row().name == QStringLiteral("\u2068A\u2069") && laidOut(row); }));
    const QImage plain = row->grab().toImage();
    ASSERT_EQ(withMarks.size(), plain.size());
    EXPECT_NE(withMarks, plain);
    const int tickerLine = plain.height() / 3;
    EXPECT_EQ(withMarks.copy(0, 0, plain.width(), tickerLine), plain.copy(0, 0, plain.width(), tickerLine));
}

TEST_F(StockViewsTest, EmptyTickerDrawsNothingAndAsksForNothing)
{
    StockItemView *blank = showRow(QStringLiteral(" \t "));
    StockItemView *shown = showRow(QStringLiteral("AAPL"));
    EXPECT_EQ(blank->row().form, Form::none);
    EXPECT_FALSE(blank->isVisible());
    EXPECT_FALSE(blank->isRequesting());
    EXPECT_TRUE(shown->isRequesting());
    EXPECT_EQ(service->inFlight(), QSet<QString>{"AAPL"});
}

TEST_F(StockViewsTest, RowAsksAgainWhileShownAndFollowsItsTicker)
{
    StockItemView *view = showRow(QStringLiteral("AAPL"));
    ASSERT_TRUE(waitUntil([&] { return settled() && charts().size() == 1; }));

    // Once the quote has expired, the next repeat fetches it again.
    clock.advance(60);
    ASSERT_TRUE(waitUntil([&] { return charts().size() == 2; }));

    // A new ticker is asked for at once.
    view->setItem(item(ItemType::stock, QStringLiteral("msft"), 1));
    EXPECT_TRUE(service->inFlight().contains(QStringLiteral("MSFT")));
    EXPECT_EQ(view->row(), (StockRow{Form::loading, "MSFT", {}, {}, {}, {}, {}}));

    view->hide();
    EXPECT_FALSE(view->isRequesting());
    view->show();
    EXPECT_TRUE(view->isRequesting());
}

TEST_F(StockViewsTest, BlockIsACardOfRowsAskingForAllItsTickers)
{
    auto *block = new StockBlockView(*context, &window);
    block->setBlock({item(ItemType::stock, "aapl", 3), item(ItemType::stock, "AAPL", 4), item(ItemType::stock, "", 5),
                     item(ItemType::stock, "msft", 6)},
                    QStringLiteral("Portfolio"));
    window.layout()->addWidget(block);
    window.show();

    ASSERT_TRUE(block->header());
    EXPECT_EQ(block->header()->text(), QStringLiteral("PORTFOLIO"));
    EXPECT_EQ(block->rowViews().size(), 4);
    // The empty row draws nothing, but the divider after it stays.
    EXPECT_EQ(block->dividerCount(), 3);
    EXPECT_FALSE(block->rowViews().at(2)->isVisible());
    EXPECT_EQ(block->requestedTickers(), (QStringList{"AAPL", "MSFT"}));
    EXPECT_TRUE(block->isRequesting());
    EXPECT_EQ(service->inFlight(), (QSet<QString>{"AAPL", "MSFT"}));

    // Edits while shown do not change what the card asks for; its rows
    // follow their own tickers.
    block->setBlock({item(ItemType::stock, "ibm", 3)}, std::nullopt);
    EXPECT_EQ(block->header(), nullptr);
    EXPECT_EQ(block->dividerCount(), 0);
    EXPECT_EQ(block->requestedTickers(), (QStringList{"AAPL", "MSFT"}));
    EXPECT_EQ(block->rowViews().first()->ticker(), QStringLiteral("IBM"));

    block->hide();
    EXPECT_FALSE(block->isRequesting());
    block->show();
    EXPECT_EQ(block->requestedTickers(), QStringList{"IBM"});

    // A block of empty tickers still shows its card and asks for nothing.
    block->setBlock({item(ItemType::stock, " ", 3), item(ItemType::stock, "", 4)}, QStringLiteral("Empty"));
    block->hide();
    block->show();
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(block->dividerCount(), 1);
    EXPECT_FALSE(block->isRequesting());
}

// A window behind others asks for no quotes; active again, it asks at once
// for those that are no longer fresh, and goes on asking.
TEST_F(StockViewsTest, ViewsAskForNoQuotesWhileTheirWindowIsInactive)
{
    StockItemView *row = showRow(QStringLiteral("AAPL"));
    auto *block = new StockBlockView(*context, &window);
    block->setBlock({item(ItemType::stock, "msft", 3)}, QStringLiteral("Portfolio"));
    window.layout()->addWidget(block);
    block->show();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const std::vector<std::pair<const char *, std::function<bool()>>> views{
        {"row", [&] { return row->isRequesting(); }}, {"block", [&] { return block->isRequesting(); }}};
    for (const auto &[name, requesting] : views)
        EXPECT_TRUE(requesting()) << name;

    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    for (const auto &[name, requesting] : views)
        EXPECT_FALSE(requesting()) << name;
    clock.advance(60);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    for (const auto &[name, requesting] : views)
        EXPECT_TRUE(requesting()) << name;
    EXPECT_TRUE(service->inFlight().contains(QStringLiteral("AAPL")));
    EXPECT_TRUE(service->inFlight().contains(QStringLiteral("MSFT")));
}

} // namespace

