/*
 * Holds a fixed table of measurement units and converts values between them through the base unit
 * of their dimension. The first lookup or name count builds the table from literal rows, and it
 * stays unchanged afterwards. A name is lower-cased, found in a hash map that yields an index, and
 * returned as a pointer to that unit's entry. Conversion then needs only two such entries: one
 * formula takes the value to the base unit, and its inverse takes it to the target.
 */
#include "UnitRegistry.h"

#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly {

namespace {

using Dimension = UnitRegistry::Dimension;

// One source line of the table, used only while the table is built. The name lists last no longer
// than the array of rows, so the builder copies their text into strings the table owns.
struct Row {
    const char16_t *canonical;
    Dimension dimension;
    double numerator;
    double denominator;
    double offset;
    double baseOffset;
    std::initializer_list<const char16_t *> names;
};

// Standard definitions: the international yard and pound, the statute mile,
// the avoirdupois ounce, the stone of 14 pounds, and the US customary volumes
// (gallon of 231 cubic inches; quart, pint, cup, fluid ounce, tablespoon and
// teaspoon as its 1/4, 1/8, 1/16, 1/128, 1/256 and 1/768).
constexpr double usGallonLitres = 3.785411784;

// The is_transparent tag, together with std::equal_to<>, lets the map be searched with a string
// view. This works because the standard library hashes a string and a view of the same text alike.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>()(name); }
};

// The map stores indices rather than pointers because the vector may move its entries as it grows
// during building.
struct Table {
    std::vector<UnitRegistry::Entry> units;
    // Lower-cased name to its unit's index; looked up without building a string.
    std::unordered_map<std::u16string, size_t, NameHash, std::equal_to<>> names;
};

const Table &table()
{
    // Initialisation of a local static runs once even when several threads arrive together, so
    // readers need no lock.
    static const Table built = [] {
        // The canonical spelling is not itself a search key, so its lower-case form has to appear
        // among the names too, as "ml" does for "mL".
        const Row rows[] = {
            {u"km", Dimension::length, 1000, 1, 0, 0, {u"km", u"kilometers", u"kilometer"}},
            {u"m", Dimension::length, 1, 1, 0, 0, {u"m", u"meters", u"meter"}},
            {u"cm", Dimension::length, 1, 100, 0, 0, {u"cm", u"centimeters", u"centimeter"}},
            {u"mm", Dimension::length, 1, 1000, 0, 0, {u"mm", u"millimeters", u"millimeter"}},
            {u"mi", Dimension::length, 1609.344, 1, 0, 0, {u"mi", u"miles", u"mile"}},
            {u"yd", Dimension::length, 0.9144, 1, 0, 0, {u"yd", u"yards", u"yard"}},
            {u"ft", Dimension::length, 0.3048, 1, 0, 0, {u"ft", u"feet", u"foot"}},
            {u"in", Dimension::length, 0.0254, 1, 0, 0, {u"in", u"inches", u"inch"}},
            {u"kg", Dimension::mass, 1, 1, 0, 0, {u"kg", u"kilograms", u"kilogram"}},
            {u"g", Dimension::mass, 1, 1000, 0, 0, {u"g", u"grams", u"gram"}},
            {u"mg", Dimension::mass, 1, 1000000, 0, 0, {u"mg", u"milligrams", u"milligram"}},
            {u"lb", Dimension::mass, 0.45359237, 1, 0, 0, {u"lb", u"lbs", u"pounds", u"pound"}},
            {u"oz", Dimension::mass, 0.45359237, 16, 0, 0, {u"oz", u"ounces", u"ounce"}},
            {u"st", Dimension::mass, 0.45359237 * 14, 1, 0, 0, {u"st", u"stones", u"stone"}},
            {u"C", Dimension::temperature, 1, 1, 0, 273.15, {u"c", u"celsius"}},
            {u"F", Dimension::temperature, 5, 9, -32, 273.15, {u"f", u"fahrenheit"}},
            {u"K", Dimension::temperature, 1, 1, 0, 0, {u"k", u"kelvin"}},
            {u"h", Dimension::duration, 3600, 1, 0, 0, {u"h", u"hours", u"hour", u"hr"}},
            {u"min", Dimension::duration, 60, 1, 0, 0, {u"min", u"minutes", u"minute"}},
            {u"s", Dimension::duration, 1, 1, 0, 0, {u"s", u"seconds", u"second", u"sec"}},
            {u"ms", Dimension::duration, 1, 1000, 0, 0, {u"ms", u"milliseconds", u"millisecond"}},
            {u"L", Dimension::volume, 1, 1, 0, 0, {u"l", u"liters", u"liter", u"litres", u"litre"}},
            {u"mL", Dimension::volume, 1, 1000, 0, 0, {u"ml", u"milliliters", u"milliliter"}},
            {u"gal", Dimension::volume, usGallonLitres, 1, 0, 0, {u"gal", u"gallons", u"gallon"}},
            {u"qt", Dimension::volume, usGallonLitres, 4, 0, 0, {u"qt", u"quarts", u"quart"}},
            {u"pt", Dimension::volume, usGallonLitres, 8, 0, 0, {u"pt", u"pints", u"pint"}},
            {u"cup", Dimension::volume, usGallonLitres, 16, 0, 0, {u"cup", u"cups"}},
            {u"floz", Dimension::volume, usGallonLitres, 128, 0, 0, {u"floz"}},
            {u"tsp", Dimension::volume, usGallonLitres, 768, 0, 0, {u"tsp", u"teaspoons", u"teaspoon"}},
            {u"tbsp", Dimension::volume, usGallonLitres, 256, 0, 0, {u"tbsp", u"tablespoons", u"tablespoon"}},
            {u"kph", Dimension::speed, 1000, 3600, 0, 0, {u"kph"}},
            {u"mph", Dimension::speed, 1609.344, 3600, 0, 0, {u"mph"}},
            {u"mps", Dimension::speed, 1, 1, 0, 0, {u"mps"}},
            {u"knots", Dimension::speed, 1852, 3600, 0, 0, {u"knots", u"knot"}},
            {u"sqm", Dimension::area, 1, 1, 0, 0, {u"sqm"}},
            {u"sqft", Dimension::area, 0.3048 * 0.3048, 1, 0, 0, {u"sqft"}},
            {u"sqkm", Dimension::area, 1000000, 1, 0, 0, {u"sqkm"}},
            {u"sqmi", Dimension::area, 1609.344 * 1609.344, 1, 0, 0, {u"sqmi"}},
            {u"acre", Dimension::area, 4046.8564224, 1, 0, 0, {u"acre", u"acres"}},
            {u"hectare", Dimension::area, 10000, 1, 0, 0, {u"hectare", u"hectares"}},
        };
        Table result;
        for (const Row &row : rows) {
            // The entry goes in before its names, since each name records the index of the last
            // entry, size() - 1.
            result.units.push_back({row.dimension, QString::fromUtf16(row.canonical), row.numerator, row.denominator,
                                    row.offset, row.baseOffset});
            // A name entered twice keeps the later row.
            for (const char16_t *name : row.names)
                result.names[QString::fromUtf16(name).toLower().toStdU16String()] = result.units.size() - 1;
        }
        return result;
    }();
    return built;
}

// Expects a name already in lower case. The result points into the static table, so it does not
// depend on the text passed in.
const UnitRegistry::Entry *find(QStringView lowerName)
{
    const Table &units = table();
    const auto it = units.names.find(std::u16string_view(lowerName.utf16(), size_t(lowerName.size())));
    return it == units.names.end() ? nullptr : &units.units[it->second];
}

} // namespace

double UnitRegistry::Entry::toBase(double value) const
{
    // Multiplying before dividing keeps 36 kph exact: 36 * 1000 / 3600 is 10, with no rounded
    // factor in between. For 212 F the sum is (212 - 32) * 5 / 9 + 273.15, or 373.15 K.
    return (value + offset) * numerator / denominator + baseOffset;
}

double UnitRegistry::Entry::fromBase(double base) const
{
    // Undoes toBase() step by step in reverse order, so 373.15 K becomes 100 * 9 / 5 + 32, or 212
    // F.
    return (base - baseOffset) * denominator / numerator - offset;
}

const UnitRegistry::Entry *UnitRegistry::lookUp(QStringView name)
{
    // The usual name is short ASCII: lower-case it on the stack. Anything
    // else goes through full Unicode lower-casing ("K", the kelvin sign, is "k").
    char16_t lower[16];
    // The longest name in the table, "milliseconds", has 12 units, so every listed name fits the
    // buffer.
    if (name.size() <= qsizetype(std::size(lower))) {
        bool ascii = true;
        // Stops at the first non-ASCII unit; the partly filled buffer is then ignored and the
        // whole name is lower-cased again below.
        for (qsizetype i = 0; i < name.size() && ascii; ++i) {
            const char16_t c = name[i].unicode();
            ascii = c < 0x80;
            lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
        }
        if (ascii)
            return find(QStringView(lower, name.size()));
    }
    // The temporary string lives until find() has returned, and the pointer that comes back refers
    // to the table, not to that string.
    return find(name.toString().toLower());
}

double UnitRegistry::convert(double value, const Entry &from, const Entry &to)
{
    // Both units must share a dimension; this is not checked here, and the result has no meaning
    // otherwise. One mile becomes 1609.344 m, then 1.609344 km.
    return to.fromBase(from.toBase(value));
}

qsizetype UnitRegistry::nameCount()
{
    // Counts distinct keys, so a name listed twice would count once.
    return qsizetype(table().names.size());
}

} // namespace tessaly
