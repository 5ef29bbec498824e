#include "UnitRegistry.h"

#include <QHash>

#include <initializer_list>

namespace tessaly {

namespace {

using Dimension = UnitRegistry::Dimension;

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

const QHash<QString, UnitRegistry::Entry> &table()
{
    static const QHash<QString, UnitRegistry::Entry> units = [] {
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
        QHash<QString, UnitRegistry::Entry> result;
        for (const Row &row : rows) {
            const UnitRegistry::Entry entry{row.dimension, QString::fromUtf16(row.canonical), row.numerator,
                                            row.denominator, row.offset, row.baseOffset};
            for (const char16_t *name : row.names)
                result.insert(QString::fromUtf16(name).toLower(), entry);
        }
        return result;
    }();
    return units;
}

} // namespace

double UnitRegistry::Entry::toBase(double value) const
{
    return (value + offset) * numerator / denominator + baseOffset;
}

double UnitRegistry::Entry::fromBase(double base) const
{
    return (base - baseOffset) * denominator / numerator - offset;
}

const UnitRegistry::Entry *UnitRegistry::lookUp(QStringView name)
{
    const auto &units = table();
    const auto it = units.constFind(name.toString().toLower());
    return it == units.cend() ? nullptr : &*it;
}

double UnitRegistry::convert(double value, const Entry &from, const Entry &to)
{
    return to.fromBase(from.toBase(value));
}

qsizetype UnitRegistry::nameCount()
{
    return table().size();
}

} // namespace tessaly
