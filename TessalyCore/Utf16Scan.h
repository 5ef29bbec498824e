#pragma once

#include <QStringView>
#include <QtAlgorithms>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessaly {

// Finding the units of a small set in UTF-16 text, eight units at a time
// where the processor can (SSE2) and one at a time elsewhere. The parser, the
// inline formatter and the HTML escaping ask this of every line or item
// text, where the unit-by-unit loops and Qt's single-unit searches cost up to
// a tenth of the whole work.
//
// A set is a type with `static bool contains(char16_t)` and, in SSE2 builds,
// `static __m128i contains(__m128i units)`, all ones in each 16-bit lane whose
// unit is in the set; the two must agree on every unit. A set without the
// second form is scanned one unit at a time. The sets below are the building
// blocks. Everything here is pure and safe from any thread.
class Utf16Scan {
public:
    Utf16Scan() = delete;

    // Any of the given units.
    template <char16_t... Units>
    struct AnyOf {
        static bool contains(char16_t unit) { return ((unit == Units) || ...); }
#ifdef __SSE2__
        static __m128i contains(__m128i units)
        {
            return orAll(_mm_cmpeq_epi16(units, _mm_set1_epi16(qint16(Units)))...);
        }
#endif
    };

    // The units from First to Last, both included.
    template <char16_t First, char16_t Last>
    struct Range {
        static_assert(First <= Last);
        static bool contains(char16_t unit) { return unit >= First && unit <= Last; }
#ifdef __SSE2__
        static __m128i contains(__m128i units)
        {
            // unit - First <= Last - First, unsigned: the saturating
            // subtraction is zero exactly then.
            const __m128i offset = _mm_sub_epi16(units, _mm_set1_epi16(qint16(First)));
            return _mm_cmpeq_epi16(_mm_subs_epu16(offset, _mm_set1_epi16(qint16(Last - First))),
                                   _mm_setzero_si128());
        }
#endif
    };

    // Every unit from U+0080 up: all of UTF-16 but ASCII.
    struct NonAscii {
        static bool contains(char16_t unit) { return unit >= 0x80; }
#ifdef __SSE2__
        static __m128i contains(__m128i units)
        {
            const __m128i high = _mm_and_si128(units, _mm_set1_epi16(qint16(0xFF80)));
            return _mm_xor_si128(_mm_cmpeq_epi16(high, _mm_setzero_si128()), _mm_set1_epi16(-1));
        }
#endif
    };

    // The units of any of the sets.
    template <typename... Sets>
    struct Union {
        static bool contains(char16_t unit) { return (Sets::contains(unit) || ...); }
#ifdef __SSE2__
        static __m128i contains(__m128i units) { return orAll(Sets::contains(units)...); }
#endif
    };

    // The index of the first unit of the set at or after `from`, or -1.
    template <typename Set>
    static qsizetype indexOf(QStringView text, qsizetype from = 0)
    {
        qsizetype found = -1;
        forEachMatch<Set>(text, from, [&](qsizetype at, unsigned mask) {
            found = at + qCountTrailingZeroBits(mask);
            return true;
        });
        return found;
    }

    template <typename Set>
    static qsizetype count(QStringView text)
    {
        qsizetype found = 0;
        // Clearing bit by bit: without a population-count instruction in
        // the baseline instruction set, qPopulationCount() is a library call.
        forEachMatch<Set>(text, 0, [&](qsizetype, unsigned mask) {
            for (; mask; mask &= mask - 1)
                ++found;
            return false;
        });
        return found;
    }

    // Calls `found(index)` for every unit of the set, in order.
    template <typename Set, typename Found>
    static void forEach(QStringView text, Found found)
    {
        forEachMatch<Set>(text, 0, [&](qsizetype at, unsigned mask) {
            for (; mask; mask &= mask - 1)
                found(at + qCountTrailingZeroBits(mask));
            return false;
        });
    }

    // The index of the first unit of the set for which `holds(index)` is
    // true, asked in order, or -1.
    template <typename Set, typename Predicate>
    static qsizetype findIf(QStringView text, Predicate holds)
    {
        qsizetype found = -1;
        forEachMatch<Set>(text, 0, [&](qsizetype at, unsigned mask) {
            for (; mask; mask &= mask - 1) {
                const qsizetype index = at + qCountTrailingZeroBits(mask);
                if (holds(index)) {
                    found = index;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

private:
#ifdef __SSE2__
    template <typename... Lanes>
    static __m128i orAll(__m128i first, Lanes... rest)
    {
        ((first = _mm_or_si128(first, rest)), ...);
        return first;
    }
#endif

    // Calls `visit(at, mask)` for the units of the set from `from`, in
    // order, mask bit k standing for the unit at + k; each unit is reported
    // once. Eight units at a time give a mask for each block that holds
    // one; one at a time give a mask of one bit per unit. Stops when visit
    // answers true, and answers whether it did.
    template <typename Set, typename Visit>
    static bool forEachMatch(QStringView text, qsizetype from, Visit visit)
    {
        const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
        const qsizetype n = text.size();
        qsizetype i = from;
#ifdef __SSE2__
        if constexpr (requires(__m128i block) { Set::contains(block); }) {
            if (n - i >= 8) {
                const auto maskAt = [units](qsizetype at) {
                    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
                    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(Set::contains(block), _mm_setzero_si128())));
                };
                for (; i + 8 <= n; i += 8) {
                    if (const unsigned mask = maskAt(i); mask && visit(i, mask))
                        return true;
                }
                if (i == n)
                    return false;
                // The last few units as the last eight, those seen already
                // masked out, rather than one at a time.
                const qsizetype at = n - 8;
                const unsigned mask = maskAt(at) & (0xFFu << (i - at));
                return mask && visit(at, mask);
            }
        }
#endif
        for (; i < n; ++i) {
            if (Set::contains(units[i]) && visit(i, 1u))
                return true;
        }
        return false;
    }
};

} // namespace tessaly
