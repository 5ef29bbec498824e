#pragma once

#include <QList>
#include <QString>

namespace tessaly {

// The licence of one font family the program carries: the family's folder
// ROOT/Fonts/<family> holds it as "LICENSE.txt" or, failing that,
// "LICENSE.md", in UTF-8.
struct FontLicense {
    QString fontFamily;
    // One of "SIL OFL 1.1", "Apache 2.0", "Ubuntu Font License",
    // "MIT + Bitstream Vera", "MIT" or "Custom".
    QString licenseType;
    QString licenseText;

    bool operator==(const FontLicense &) const = default;

    // The families under ROOT/Fonts, sorted by code point (capitals before
    // small letters), hidden names included. A name without a readable
    // licence (neither file a regular file, or not valid UTF-8) is left out,
    // and so is a plain file; no Fonts folder lists nothing.
    static QList<FontLicense> loadAll(const QString &root);

    // The short licence name of a licence text, by the first phrase found in
    // the lower-cased text (line breaks and spacing count as written).
    static QString detectType(const QString &text);
};

} // namespace tessaly
