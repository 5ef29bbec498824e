// What the math fixtures cannot show: hostile nesting, the process locale,
// agreement with C's printf on many values, ticker ranges and contexts.

#include "TessalyCore/MathEvaluator.h"
#include "TessalyCore/UnitRegistry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <random>

using tessaly::MathEvaluator;
using tessaly::UnitRegistry;
using Kind = MathEvaluator::Result::Kind;

namespace {

const QString tooDeep = QStringLiteral("Expression nested too deeply");

MathEvaluator::Result evaluate(const QString &text)
{
    return MathEvaluator().evaluate(text, MathEvaluator::MathContext());
}

QString repeated(const char *part, int times, const char *tail = "")
{
    return QString::fromUtf8(part).repeated(times) + QString::fromUtf8(tail);
}

} // namespace

namespace tessaly {
void PrintTo(const MathEvaluator::TickerRange &range, std::ostream *out)
{
    *out << range.start << "+" << range.length << " " << range.ticker.toStdString();
}
} // namespace tessaly

TEST(MathEvaluator, HostileNestingIsAnErrorNotACrash)
{
    for (const QString &text : {repeated("(", 100000), repeated("-", 100000), repeated("-", 100000, "3"),
                                repeated("2^", 100000, "2"), repeated("sqrt(", 100000, "4"),
                                repeated("(-", 100000, "1")}) {
        const auto result = evaluate(text);
        EXPECT_EQ(result.kind, Kind::error) << text.left(10).toStdString();
        EXPECT_EQ(result.message, tooDeep) << text.left(10).toStdString();
    }
    // Inside a conversion every parser error reads "Invalid number"; in a block
    // the line fails and the next one still counts.
    EXPECT_EQ(evaluate(repeated("(", 100000, " km to m")).message, QStringLiteral("Invalid number"));
    const auto lines = MathEvaluator().evaluateBlock({QStringLiteral("x = ") + repeated("(", 100000), QStringLiteral("1 + 1")});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].message, tooDeep);
    EXPECT_EQ(lines[1].value, 2);
}

TEST(MathEvaluator, NestingUpToTheCapStillEvaluates)
{
    const int cap = 256;
    struct Row { QString text; double value; };
    const Row fits[] = {
        {repeated("(", cap, "7") + repeated(")", cap), 7},
        {repeated("-", cap, "3"), 3},
        {repeated("sqrt(", cap, "1") + repeated(")", cap), 1},
        {repeated("1^", cap, "5"), 1},
    };
    for (const Row &row : fits) {
        const auto result = evaluate(row.text);
        ASSERT_EQ(result.kind, Kind::value) << result.message.toStdString();
        EXPECT_EQ(result.value, row.value);
    }
    EXPECT_EQ(evaluate(repeated("(", cap + 1, "7") + repeated(")", cap + 1)).message, tooDeep);
    EXPECT_EQ(evaluate(repeated("-", cap + 1, "3")).message, tooDeep);
}

// A secondary thread may have far less stack than the main one; the deepest
// accepted nesting must still fit in a small one.
TEST(MathEvaluator, DeepestNestingFitsASmallThreadStack)
{
    // AddressSanitizer pads every frame; the bound is for the program as
    // shipped, so the sanitized build allows for that padding.
#ifdef __SANITIZE_ADDRESS__
    constexpr uint stackScale = 4;
#else
    constexpr uint stackScale = 1;
#endif
    MathEvaluator::Result deepest;
    MathEvaluator::Result hostile;
    QThread *thread = QThread::create([&] {
        deepest = evaluate(repeated("(-", 128, "2") + repeated(")", 128));
        hostile = evaluate(repeated("(", 100000));
    });
    thread->setStackSize(256 * 1024 * stackScale);
    thread->start();
    ASSERT_TRUE(thread->wait(30000));
    delete thread;
    EXPECT_EQ(deepest.kind, Kind::value);
    EXPECT_EQ(deepest.value, 2);
    EXPECT_EQ(hostile.message, tooDeep);
}

namespace {

// Switches the whole process (C library and, where asked, C++) to a locale
// whose decimal separator is a comma, and back.
class CommaLocale {
public:
    CommaLocale()
        : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_ALL, name)) {
                m_active = true;
                return;
            }
        }
        // None installed: compile one into a private folder when the tools
        // and locale sources are there (glibc reads LOCPATH at every switch).
        if (!m_folder.isValid())
            return;
        const QString target = m_folder.path() + QStringLiteral("/de_DE.UTF-8");
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                                       QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
        if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit
            || localedef.exitCode() != 0)
            return;
        qputenv("LOCPATH", m_folder.path().toUtf8());
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
        qunsetenv("LOCPATH");
    }
    bool active() const { return m_active; }

private:
    std::string m_previous;
    QTemporaryDir m_folder;
    bool m_active = false;
};

} // namespace

TEST(MathEvaluator, NumbersIgnoreTheProcessLocale)
{
    CommaLocale locale;
    // scripts/install-deps.sh installs the locale sources this compiles from.
    ASSERT_TRUE(locale.active()) << "no locale with a decimal comma is installed and none could be compiled";
    // The switch is real: the C library now prints and reads a comma.
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    ASSERT_STREQ(printed, "1,5");
    ASSERT_EQ(std::strtod("0,25", nullptr), 0.25);

    const MathEvaluator evaluator;
    EXPECT_EQ(MathEvaluator::format(evaluator.evaluate(QStringLiteral("1.5 + 1")).value), QStringLiteral("2.5"));
    EXPECT_EQ(MathEvaluator::format(evaluator.evaluate(QStringLiteral(".25")).value), QStringLiteral("0.25"));
    EXPECT_EQ(evaluator.evaluate(QStringLiteral("1,5")).message, QStringLiteral("Unexpected: ,5"));
    EXPECT_EQ(MathEvaluator::format(1234567.125), QStringLiteral("1234567.125"));
    EXPECT_EQ(MathEvaluator::format(-0.0), QStringLiteral("-0"));
    const auto converted = evaluate(QStringLiteral("2.5 km to m"));
    EXPECT_EQ(converted.toValue, 2500);
}

// format must print what C's "%.0f" and "%.6f" print in the C locale, with
// the trailing zeros and point removed after "%.6f".
TEST(MathEvaluator, FormatAgreesWithCPrintf)
{
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(cLocale, locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    auto reference = [](double value) {
        char buffer[512];
        if (value == std::trunc(value) && std::fabs(value) < 1e15) {
            std::snprintf(buffer, sizeof buffer, "%.0f", value);
            return QString::fromLatin1(buffer);
        }
        std::snprintf(buffer, sizeof buffer, "%.6f", value);
        QString text = QString::fromLatin1(buffer);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    };
    std::mt19937_64 random(20261214);
    int mismatches = 0;
    auto check = [&](double value) {
        if (!std::isfinite(value))
            return;
        const QString expected = reference(value);
        const QString actual = MathEvaluator::format(value);
        if (actual != expected && ++mismatches <= 5)
            ADD_FAILURE() << "format(" << value << ") = " << actual.toStdString() << ", C prints "
                          << expected.toStdString();
    };
    for (double value : {0.0, -0.0, 1e15, 1e15 - 1, -1e15, 0.0078125, 0.0000005, 2.5, 1e21, 1e300, 5e-324,
                         1.7976931348623157e308, 0.1 + 0.2, 1.0 / 3})
        check(value);
    for (int i = 0; i < 50000; ++i) {
        const quint64 bits = random();
        double anyDouble;
        std::memcpy(&anyDouble, &bits, sizeof anyDouble);
        check(anyDouble);
        // Values with few binary digits hit exact ties at the sixth decimal.
        const double dyadic = std::ldexp(double(random() % 100000000), -int(random() % 40));
        check(dyadic);
        check(-dyadic);
    }
    uselocale(previous);
    freelocale(cLocale);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(MathEvaluator::format(std::nan("")), QStringLiteral("NaN"));
    EXPECT_EQ(MathEvaluator::format(HUGE_VAL), QStringLiteral("Infinity"));
    EXPECT_EQ(MathEvaluator::format(-HUGE_VAL), QStringLiteral("-Infinity"));
}

// Numbers read exactly as strtod reads them in the C locale (correctly
// rounded), on the short path for up to 15 digits and the long one beyond.
TEST(MathEvaluator, NumbersReadCorrectlyRounded)
{
    std::mt19937_64 random(7);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + int(random() % 20);
        QByteArray text;
        for (int d = 0; d < digits; ++d)
            text += char('0' + random() % 10);
        text.insert(qsizetype(random() % (digits + 1)), '.');
        if (text == ".")
            continue;
        double expected = 0;
        std::from_chars(text.constData(), text.constData() + text.size(), expected);
        const auto result = MathEvaluator().evaluate(QString::fromLatin1(text));
        if ((result.kind != Kind::value || result.value != expected) && ++mismatches <= 5)
            ADD_FAILURE() << text.constData() << " read as " << result.value << ", expected " << expected;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(MathEvaluator().evaluate(QStringLiteral("9").repeated(400)).value, HUGE_VAL);
    EXPECT_EQ(MathEvaluator().evaluate(QStringLiteral(".") + QStringLiteral("0").repeated(400) + QStringLiteral("1")).value, 0);
}

TEST(MathEvaluator, TickerScan)
{
    EXPECT_EQ(MathEvaluator::extractTickers({QStringLiteral("$aapl + $MSFT"), QStringLiteral("$5 + $brk.b")}),
              (QSet<QString>{QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("BRK.B")}));

    using Range = MathEvaluator::TickerRange;
    struct Row { const char *text; QList<Range> ranges; };
    const Row rows[] = {
        {"x $ab $$cd", {{2, 3, QStringLiteral("AB")}, {7, 3, QStringLiteral("CD")}}},
        {"buy $AAPL.", {{4, 6, QStringLiteral("AAPL.")}}},
        {"$5 $ 5 $", {}},
        {"$x2.y+1", {{0, 5, QStringLiteral("X2.Y")}}},
        // UTF-16 ranges: the emoji takes two units; "ß" upper-cases to "SS".
        {"😀 $straße", {{3, 7, QStringLiteral("STRASSE")}}},
        // A combining accent stays with its letter.
        {"$cafe\xcc\x81!", {{0, 6, QString::fromUtf8("CAFE\xcc\x81")}}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(MathEvaluator::tickerRanges(QString::fromUtf8(row.text)), row.ranges) << row.text;
}

TEST(MathEvaluator, ContextsAndBlocks)
{
    MathEvaluator::MathContext context;
    context.set(QStringLiteral("$AAPL"), 190);
    context.set(QStringLiteral("Pi"), 3); // set does not refuse reserved names
    EXPECT_EQ(context.variables.value(QStringLiteral("$aapl")), 190);
    EXPECT_EQ(context.resolve(QStringLiteral("PI")), 3);
    EXPECT_EQ(context.resolve(QStringLiteral("E")), std::exp(1.0));
    EXPECT_FALSE(context.resolve(QStringLiteral("q")).has_value());
    EXPECT_EQ(MathEvaluator().evaluate(QStringLiteral("pi * 2"), context).value, 6);

    // The block works on a copy: the caller's context keeps only what it had.
    const auto lines = MathEvaluator().evaluateBlock({QStringLiteral("x = $aapl * 2"), QStringLiteral("x + pi")},
                                                     context);
    ASSERT_EQ(lines.size(), 2);
    MathEvaluator::BlockLineResult assignment;
    assignment.kind = MathEvaluator::BlockLineResult::Kind::assignment;
    assignment.name = QStringLiteral("x");
    assignment.value = 380;
    EXPECT_EQ(lines[0], assignment);
    EXPECT_EQ(lines[1].value, 383);
    EXPECT_FALSE(context.variables.contains(QStringLiteral("x")));
    EXPECT_EQ(context.variables.size(), 2);
}

TEST(UnitRegistry, HoldsExactlyTheNamedUnits)
{
    EXPECT_EQ(UnitRegistry::nameCount(), 102);
    const auto *metre = UnitRegistry::lookUp(u"METERS");
    ASSERT_NE(metre, nullptr);
    EXPECT_EQ(metre->canonical, QStringLiteral("m"));
    EXPECT_EQ(UnitRegistry::lookUp(u"min")->canonical, QStringLiteral("min"));
    EXPECT_EQ(UnitRegistry::lookUp(u"parsec"), nullptr);
}
