// What a stock row shows for each quote state.

#include "items/StockRow.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

using namespace tessaly;

namespace {

using State = StockPriceService::FetchState;
using Form = StockRow::Form;

TEST(StockRow, TickerIsTheTrimmedUpperCasedContent)
{
    // The no-break and ideographic spaces go along with blanks and tabs, but a trailing newline
    // stays, which QString::trimmed would take away. Upper-casing can lengthen the text, as ß
    // becomes SS.
    const std::pair<QString, QString> cases[] = {
        {"  aapl ", "AAPL"},
        {"$aapl", "$AAPL"},
        {"brk.b", "BRK.B"},
        {"aapl msft", "AAPL MSFT"},
        {"\taapl\u00a0\u3000", "AAPL"},
        {"aapl\n", "AAPL\n"},
        {"straße", "STRASSE"},
        {" \t ", ""},
    };
    for (const auto &[content, ticker] : cases)
        EXPECT_EQ(StockRow::tickerOf(content), ticker) << content.toStdString();
}

TEST(StockRow, NumbersAreWrittenAsCWritesThem)
{
    // C rounds the exact binary value (100.125 is exact and goes to even;
    // 1.005 lies just below), where QString::asprintf rounds half up; and a
    // full stop whatever the user's locale.
    const QLocale saved;
    // German writes a decimal comma, so formatting that followed the default locale would give
    // 187,46 and fail.
    QLocale::setDefault(QLocale(QLocale::German));
    // 2.675 is stored just below its decimal value, hence 2.67. A negative number that rounds to
    // zero keeps its sign, and thousands are not grouped.
    const std::pair<double, const char *> cases[] = {
        {187.456, "187.46"}, {100.125, "100.12"}, {1.005, "1.00"},   {-0.001, "-0.00"},
        {0, "0.00"},         {1234567.891, "1234567.89"},             {2.675, "2.67"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(StockRow::fixed2(value), QString::fromLatin1(text)) << value;
    // The default locale belongs to the whole process. The checks above are EXPECTs, which do not
    // return early, so a failed case still gets here.
    QLocale::setDefault(saved);
}

TEST(StockRow, EachStateHasItsForm)
{
    const QDateTime at(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    // texts runs ticker, name, price, change, a missing part leaving no gap. rising is empty, not
    // false, when there is no change to show.
    struct Case {
        const char *name;
        QString ticker;
        State state;
        Form form;
        QStringList texts;
        std::optional<bool> rising;
    };
    const auto quote = [&at](double price, std::optional<double> previous, std::optional<QString> name) {
        return CachedQuote{price, previous, name, at};
    };
    // The quote keeps a name bare; the row isolates its direction from the
    // ticker and the price it is drawn and read out with.
    const Case cases[] = {
        {"loaded", "AAPL", State{State::Kind::loaded, quote(187.456, 180, "Apple Inc."), {}}, Form::quote,
         {"AAPL", "\u2068Apple Inc.\u2069", "187.46", "+7.46 (4.14%)"}, true},
        {"rise", "AAPL", State{State::Kind::loaded, quote(101.5, 100, std::nullopt), {}}, Form::quote,
         {"AAPL", "101.50", "+1.50 (1.50%)"}, true},
        {"fall", "AAPL", State{State::Kind::loaded, quote(98, 100, std::nullopt), {}}, Form::quote,
         {"AAPL", "98.00", "-2.00 (-2.00%)"}, false},
        {"no change", "AAPL", State{State::Kind::loaded, quote(100, 100, std::nullopt), {}}, Form::quote,
         {"AAPL", "100.00", "+0.00 (0.00%)"}, true},
        {"tiny fall", "AAPL", State{State::Kind::loaded, quote(99.999, 100, std::nullopt), {}}, Form::quote,
         {"AAPL", "100.00", "-0.00 (-0.00%)"}, false},
        {"previous close 0", "AAPL", State{State::Kind::loaded, quote(5, 0, "A"), {}}, Form::quote,
         {"AAPL", "\u2068A\u2069", "5.00"}, std::nullopt},
        {"negative previous close", "AAPL", State{State::Kind::loaded, quote(5, -1, std::nullopt), {}}, Form::quote,
         {"AAPL", "5.00"}, std::nullopt},
        {"no previous close", "AAPL", State{State::Kind::loaded, quote(5, std::nullopt, std::nullopt), {}},
         Form::quote, {"AAPL", "5.00"}, std::nullopt},
        {"stale", "AAPL", State{State::Kind::stale, quote(98, 100, "Apple Inc."), {}}, Form::quoteStale,
         {"AAPL", "\u2068Apple Inc.\u2069", "98.00", "-2.00 (-2.00%)"}, false},
        {"loading", "MSFT", State{}, Form::loading, {"MSFT"}, std::nullopt},
        {"error", "$AAPL", State{State::Kind::error, std::nullopt, "Unavailable"}, Form::unavailable,
         {"$AAPL", "Unavailable"}, std::nullopt},
        {"empty ticker", "", State{State::Kind::loaded, quote(1, 1, std::nullopt), {}}, Form::none, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The change is price minus previous close, and its percentage is of the previous close:
        // 187.456 - 180 = 7.456, and 7.456 / 180 gives 4.14%. Direction comes from the unrounded
        // difference, so 99.999 against 100 falls although the price reads 100.00. A previous
        // close of zero or less yields no change.
        const StockRow row = StockRow::of(c.ticker, c.state);
        EXPECT_EQ(row.form, c.form);
        EXPECT_EQ(row.texts(), c.texts);
        EXPECT_EQ(row.rising, c.rising);
    }
}

TEST(StockRow, HugeNumbersStillGiveText)
{
    const double big = std::numeric_limits<double>::max();
    // The previous close is above zero, so a change is due, but dividing by 1e-300 overflows to
    // infinity.
    const StockRow row = StockRow::of(QStringLiteral("BIG"), State{State::Kind::loaded, CachedQuote{big, 1e-300, {}, {}}, {}});
    ASSERT_TRUE(row.change);
    // The largest double, about 1.8e308, has 309 digits before the point; the point and two
    // decimals make 312.
    EXPECT_EQ(row.price.size(), 312);
    EXPECT_TRUE(row.change->endsWith(QStringLiteral("(inf%)")));
}

} // namespace
