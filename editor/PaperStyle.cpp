/*
 * Maps each paper style to its stored text and back through one table.
 */
#include "PaperStyle.h"

#include <array>

namespace tessaly {

namespace {

// Indexed by the Kind value, so the entries must keep the enum's order and a new kind needs its
// own entry.
constexpr std::array<const char16_t *, 6> rawValues{u"none", u"lined", u"graph", u"dotted", u"dashed", u"dashedGrid"};

} // namespace

QString PaperStyle::rawValue() const
{
    return QString::fromUtf16(rawValues[m_kind]);
}

std::optional<PaperStyle> PaperStyle::fromRawValue(const QString &rawValue)
{
    for (const PaperStyle style : allCases()) {
        if (style.rawValue() == rawValue)
            return style;
    }
    return std::nullopt;
}

const QList<PaperStyle> &PaperStyle::allCases()
{
    static const QList<PaperStyle> all{none, lined, graph, dotted, dashed, dashedGrid};
    return all;
}

} // namespace tessaly
