/*
 * Translates action kinds to and from their URL names through one table.
 */
#include "URLAction.h"

#include <array>

namespace tessaly {

namespace {

// The position is the Kind's value: exportNote is 6, so "export" stands seventh. Reordering either
// side alone breaks both directions.
constexpr std::array<const char *, 8> actionNames{"create", "open",   "add-text", "get",
                                                  "list",   "search", "export",   "bear-export-step"};

} // namespace

QString URLAction::nameOf(Kind kind) { return QString::fromLatin1(actionNames[static_cast<size_t>(kind)]); }

// Matching is case-sensitive: "Open" gives none.
std::optional<URLAction::Kind> URLAction::kindNamed(const QString &name)
{
    for (size_t i = 0; i < actionNames.size(); ++i) {
        if (name == QLatin1String(actionNames[i]))
            return static_cast<Kind>(i);
    }
    return std::nullopt;
}

} // namespace tessaly
