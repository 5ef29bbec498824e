#pragma once

#include <QString>
#include <QStringView>

namespace tessaly {

// The fixed table of the 40 units math lines can convert between, under
// their 102 lower-cased names. Built once on first use; read-only after.
class UnitRegistry {
public:
    enum class Dimension { length, mass, temperature, duration, volume, speed, area };

    // One unit. Its quantity in the dimension's base unit (metre, kilogram,
    // kelvin, second, litre, metre per second, square metre) is
    // (x + offset) * numerator / denominator + baseOffset; only Celsius and
    // Fahrenheit have offsets. Factors are kept as exact ratios where the
    // definition is one, so that 36 kph is exactly 10 mps.
    struct Entry {
        Dimension dimension;
        QString canonical;
        double numerator = 1;
        double denominator = 1;
        double offset = 0;
        double baseOffset = 0;

        double toBase(double value) const;
        double fromBase(double base) const;
    };

    // The unit of a name; the name is lower-cased first, so case never
    // matters. nullptr when no unit has that name.
    static const Entry *lookUp(QStringView name);

    static double convert(double value, const Entry &from, const Entry &to);

    // Number of names in the table (102).
    static qsizetype nameCount();
};

} // namespace tessaly
