// The eight-at-a-time scans must find exactly what a unit-by-unit loop
// finds, whatever the length, alignment and start of the text.

#include "TessalyCore/Utf16Scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using tessaly::Utf16Scan;

namespace {

// The same set without its vector form, which the scans walk unit by unit.
template <typename Set>
struct ScalarOnly {
    static bool contains(char16_t unit) { return Set::contains(unit); }
};

// The sets the parser, the inline formatter and the HTML escaping scan for.
using LineFeed = Utf16Scan::AnyOf<u'\n'>;
using MarkerRuns = Utf16Scan::AnyOf<u'*', u'`'>;
using MarkerCharacters = Utf16Scan::AnyOf<u'*', u'`', u'\\'>;
using HtmlEscaped = Utf16Scan::Union<Utf16Scan::NonAscii, Utf16Scan::AnyOf<u'"', u'&', u'<', u'>'>>;
using SpaceHinges = Utf16Scan::Union<Utf16Scan::Range<0x09, 0x0D>, Utf16Scan::NonAscii>;

// Members and near misses of every set: the controls around tab to carriage
// return, the ASCII specials, both sides of U+0080, surrogates, and units
// with the sign bit set, which signed lane compares could get wrong.
constexpr char16_t alphabet[] = {
    u'a', u' ', u'\n', u'*', u'`', u'\\', u'"', u'&', u'<', u'>', 0x08, 0x09, 0x0D, 0x0E, 0x7F,
    0x80, 0xFF, 0x300, 0x7FFF, 0x8000, 0xD83D, 0xDE00, 0xFF80, 0xFFFF,
};

template <typename Set>
qsizetype referenceIndexOf(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (Set::contains(text[i].unicode()))
            return i;
    }
    return -1;
}

template <typename Set>
void expectSamePaths(const char *name, QStringView text, qsizetype from)
{
    using Scalar = ScalarOnly<Set>;
    const auto where = [&] { return testing::Message() << name << ", " << text.size() << " units from " << from; };
    const qsizetype index = referenceIndexOf<Set>(text, from);
    EXPECT_EQ(Utf16Scan::indexOf<Set>(text, from), index) << where();
    EXPECT_EQ(Utf16Scan::indexOf<Scalar>(text, from), index) << where();

    const auto members = std::count_if(text.begin(), text.end(), [](QChar c) { return Set::contains(c.unicode()); });
    EXPECT_EQ(Utf16Scan::count<Set>(text), members) << where();
    EXPECT_EQ(Utf16Scan::count<Scalar>(text), members) << where();

    // findIf asks in order and goes on past members it turns down: every
    // member but the last is turned down here.
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Set::contains(text[i].unicode()))
            last = i;
    }
    std::vector<qsizetype> asked;
    std::vector<qsizetype> askedScalar;
    EXPECT_EQ(Utf16Scan::findIf<Set>(text, [&](qsizetype i) { asked.push_back(i); return i == last; }), last)
        << where();
    EXPECT_EQ(Utf16Scan::findIf<Scalar>(text, [&](qsizetype i) { askedScalar.push_back(i); return i == last; }),
              last) << where();
    EXPECT_EQ(asked, askedScalar) << where();
    EXPECT_EQ(qsizetype(asked.size()), members) << where();

    // forEach gives every member, in order, once.
    std::vector<qsizetype> every;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Set::contains(text[i].unicode()))
            every.push_back(i);
    }
    std::vector<qsizetype> given;
    std::vector<qsizetype> givenScalar;
    Utf16Scan::forEach<Set>(text, [&](qsizetype i) { given.push_back(i); });
    Utf16Scan::forEach<Scalar>(text, [&](qsizetype i) { givenScalar.push_back(i); });
    EXPECT_EQ(given, every) << where();
    EXPECT_EQ(givenScalar, every) << where();
}

template <typename Set>
void checkOnRandomText(const char *name)
{
    std::mt19937 random(20240611);
    // One buffer, viewed from every start within an SSE register's width,
    // so that loads fall on every alignment.
    std::vector<char16_t> buffer(8 + 80);
    for (int round = 0; round < 6; ++round) {
        // Some rounds mostly plain, so that whole blocks hold no member.
        const int plainShare = round % 4 == 0 ? 95 : 40;
        for (char16_t &unit : buffer) {
            unit = int(random() % 100) < plainShare ? u'a' : alphabet[random() % std::size(alphabet)];
        }
        for (qsizetype offset = 0; offset < 8; ++offset) {
            for (qsizetype length = 0; length <= 80; ++length) {
                const QStringView text(buffer.data() + offset, length);
                // From the start, past the first unit, and from where fewer
                // than eight units or a block and a bit are left.
                for (const qsizetype from : {qsizetype(0), qsizetype(1), length - 7, length - 9}) {
                    if (from >= 0 && from <= length)
                        expectSamePaths<Set>(name, text, from);
                }
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

} // namespace

TEST(Utf16Scan, VectorAndScalarPathsAgreeOnRandomText)
{
    checkOnRandomText<LineFeed>("line feed");
    checkOnRandomText<MarkerRuns>("marker runs");
    checkOnRandomText<MarkerCharacters>("marker characters");
    checkOnRandomText<HtmlEscaped>("HTML escaped");
    checkOnRandomText<SpaceHinges>("space hinges");
}

#ifdef __SSE2__
// Each set's two forms agree on every one of the 65,536 units.
template <typename Set>
void checkEveryUnit(const char *name)
{
    SCOPED_TRACE(name);
    for (unsigned base = 0; base < 0x10000; base += 8) {
        alignas(16) char16_t units[8];
        for (unsigned k = 0; k < 8; ++k)
            units[k] = char16_t(base + k);
        alignas(16) char16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes),
                        Set::contains(_mm_load_si128(reinterpret_cast<const __m128i *>(units))));
        for (unsigned k = 0; k < 8; ++k)
            ASSERT_EQ(lanes[k], Set::contains(units[k]) ? 0xFFFF : 0) << "unit " << base + k;
    }
}

TEST(Utf16Scan, VectorSetsAgreeWithScalarOnEveryUnit)
{
    checkEveryUnit<LineFeed>("line feed");
    checkEveryUnit<MarkerCharacters>("marker characters");
    checkEveryUnit<HtmlEscaped>("HTML escaped");
    checkEveryUnit<SpaceHinges>("space hinges");
    checkEveryUnit<Utf16Scan::Range<0, 0xFFFF>>("every unit");
    checkEveryUnit<Utf16Scan::Range<0xFFFF, 0xFFFF>>("the last unit");
}
#endif
