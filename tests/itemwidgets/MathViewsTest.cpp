// Math cards: what they show with and without fresh quotes, and that only
// the views naming a changed ticker evaluate again.

#include "ItemViewFixture.h"

#include "items/widgets/LinkifiedTextView.h"
#include "items/widgets/MathBlockView.h"
#include "items/widgets/MathItemView.h"
#include "platform/ManualClock.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Evaluates math lines in real views against a clock, a quote table and a request list that the
// fixture owns. The context reads prices through one callback and reports wanted tickers through
// another, so a test changes a price with quote(), which stores it and then announces the ticker.
// Views react to announcements: a moved clock shows only after notifyClockMoved(). The tests
// follow a single line, several independent lines counted by evaluation, and a block whose lines
// share variables.
class MathViewsTest : public test::ItemViewFixture {
protected:
    void SetUp() override
    {
        ItemViewFixture::SetUp();
        // Numbers are grouped and marked as the user's locale says.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        context->setClock(&clock);
        // Both callbacks capture the fixture and touch its members when called, so later changes
        // to the table are seen without setting the source again.
        context->setQuoteSource([this] { return quotes; });
        context->setQuoteRequester([this](const QSet<QString> &tickers) { requests.append(tickers); });
    }

    void TearDown() override
    {
        // The default locale belongs to the whole process, so it is put back for tests that run
        // afterwards.
        QLocale::setDefault(QLocale::system());
        ItemViewFixture::TearDown();
    }

    void quote(const QString &ticker, double price, double age = 0)
    {
        // The quote is stamped age seconds before the manual clock's present; the cast drops
        // fractions. It has to be in the table before the notification, which makes views read the
        // table again.
        quotes.insert(ticker, CachedQuote{price, std::nullopt, std::nullopt, clock.now().addSecs(-qint64(age))});
        context->notifyQuotesChanged({ticker});
    }

    ManualClock clock;
    QuoteTable quotes;
    QList<QSet<QString>> requests;
};

TEST_F(MathViewsTest, AnItemShowsItsResultWithTickersAsSymbols)
{
    MathItemView view(*context);
    view.setItem(item(ItemType::math, QStringLiteral("$aapl * 2")));
    EXPECT_EQ(view.shownText(), QStringLiteral("AAPL * 2 (Price unavailable: $aapl)"));
    // Setting the item is enough to ask for the price, once, under the upper-case symbol without
    // its dollar sign; the view was never shown.
    EXPECT_EQ(requests, (QList<QSet<QString>>{{QStringLiteral("AAPL")}}));

    quote(QStringLiteral("AAPL"), 1234.25);
    EXPECT_EQ(view.shownText(), QStringLiteral("AAPL * 2 = 2,468.5"));
    // The accessible name keeps the ticker as typed, where the visible text has the symbol.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name),
              QStringLiteral("Math: $aapl * 2 = 2,468.5"));
    // The ticker is set apart in the stock colour.
    const StyledText &shown = view.textView()->shownText();
    ASSERT_FALSE(shown.formats.isEmpty());
    EXPECT_EQ(shown.formats.first().format.foreground().color(), context->theme().color(Theme::stock));

    // The setting reaches the existing view without a new item: 2,468.5 loses its grouping. Below,
    // an item set while it is off gains its ½ once it is on.
    renderSettings->setSmartTypography(false);
    EXPECT_EQ(view.shownText(), QStringLiteral("AAPL * 2 = 2468.5"));

    view.setItem(item(ItemType::math, QStringLiteral("1/2")));
    renderSettings->setSmartTypography(true);
    EXPECT_EQ(view.shownText(), QStringLiteral("1/2 = ½"));
}

TEST_F(MathViewsTest, OnlyTheLinesNamingAChangedTickerEvaluateAgain)
{
    std::vector<std::unique_ptr<MathItemView>> views;
    for (const QString &line : {QStringLiteral("$aapl + 1"), QStringLiteral("$msft + 1"), QStringLiteral("2 + 2")}) {
        views.push_back(std::make_unique<MathItemView>(*context));
        views.back()->setItem(item(ItemType::math, line));
        views.back()->resize(300, 60);
        views.back()->show();
    }
    // Evaluation counts add up over a view's life, so each check compares totals: after the MSFT
    // quote only the middle one goes from 1 to 2.
    const auto counts = [&views] {
        QList<int> counts;
        for (const auto &view : views)
            counts.append(view->model().evaluationCount());
        return counts;
    };
    EXPECT_EQ(counts(), (QList<int>{1, 1, 1}));
    quote(QStringLiteral("MSFT"), 10);
    EXPECT_EQ(counts(), (QList<int>{1, 2, 1}));
    EXPECT_EQ(views.at(1)->shownText(), QStringLiteral("MSFT + 1 = 11"));
    // Drawing evaluates nothing.
    for (const auto &view : views)
        view->grab();
    EXPECT_EQ(counts(), (QList<int>{1, 2, 1}));
}

TEST_F(MathViewsTest, ABlockShowsWhatEachLineProducedUnderItsName)
{
    quote(QStringLiteral("AAPL"), 100, 59);
    MathBlockView view(*context);
    // Lines see names assigned above them: x = 3 makes the second 6 and the fourth 100 - 3 = 97.
    view.setBlock({item(ItemType::math, QStringLiteral("x = 3"), 0), item(ItemType::math, QStringLiteral("x * 2"), 1),
                   item(ItemType::math, QStringLiteral("5 km to m"), 2),
                   item(ItemType::math, QStringLiteral("$aapl - x"), 3), item(ItemType::math, QStringLiteral("y +"), 4)},
                  QStringLiteral("Budget"));
    ASSERT_NE(view.header(), nullptr);
    EXPECT_EQ(view.header()->text(), QStringLiteral("BUDGET"));
    const QStringList rows = view.shownRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.mid(0, 4), (QStringList{QStringLiteral("x = 3"), QStringLiteral("6"), QStringLiteral("5,000 m"),
                                           QStringLiteral("97")}));
    EXPECT_TRUE(rows.at(4).startsWith(QStringLiteral("y + (")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.rowViews().at(3))->text(QAccessible::Name), QStringLiteral("97"));

    // The quote ages past its freshness: the line says so once the clock
    // is said to have moved.
    clock.advance(1);
    // The quote was 59 seconds old and is now 60, which no longer counts as fresh. Advancing the
    // clock alone tells the views nothing.
    context->notifyClockMoved();
    EXPECT_EQ(view.shownRows().at(3), QStringLiteral("AAPL - x (Price unavailable: $aapl)"));

    // Shown, it keeps asking for its tickers.
    requests.clear();
    view.show();
    EXPECT_TRUE(view.model().isRefreshing());
    EXPECT_EQ(requests, (QList<QSet<QString>>{{QStringLiteral("AAPL")}}));
    view.hide();
    EXPECT_FALSE(view.model().isRefreshing());

    // A block without a name drops the header left by the previous one.
    view.setBlock({item(ItemType::math, QStringLiteral("1 + 1"), 0)}, std::nullopt);
    EXPECT_EQ(view.header(), nullptr);
    EXPECT_EQ(view.shownRows(), QStringList{QStringLiteral("2")});
}

} // namespace
