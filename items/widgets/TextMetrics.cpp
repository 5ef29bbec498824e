/*
 * Measures the line height of a font once and keeps it in a process-wide hash keyed by size and
 * family. lineHeight looks there first and builds and measures the font only on a miss.
 */
#include "TextMetrics.h"

#include "items/text/AttributedTextBuilder.h"

#include <QFontMetricsF>
#include <QHash>

#include <cmath>

namespace tessaly {

namespace {

struct Key {
    double size;
    QString family;
    bool operator==(const Key &other) const { return size == other.size && family == other.family; }
};

// QHash finds this through the namespace of its key type, so it has to stay in the same one as
// Key.
size_t qHash(const Key &key, size_t seed = 0)
{
    // -0 compares equal to 0 and so must hash alike.
    const double size = key.size == 0 ? 0.0 : key.size;
    return qHashMulti(seed, size, key.family);
}

QHash<Key, int> &cache()
{
    static QHash<Key, int> heights;
    return heights;
}

} // namespace

QFont TextMetrics::font(double fontSize, const QString &fontFamily)
{
    // An infinite or NaN size is replaced by 15.
    return AttributedTextBuilder::baseFont(fontFamily, std::nullopt, std::isfinite(fontSize) ? fontSize : 15.0, false);
}

int TextMetrics::lineHeight(double fontSize, const QString &fontFamily)
{
    const Key key{fontSize, fontFamily};
    const auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    const int height = int(std::ceil(QFontMetricsF(font(fontSize, fontFamily)).lineSpacing()));
    cache().insert(key, height);
    return height;
}

int TextMetrics::measuredCount()
{
    return int(cache().size());
}

} // namespace tessaly
