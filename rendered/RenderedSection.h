#pragma once

#include "CategoryGroup.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// One heading of the note with its groups; the part before the first
// heading has none.
struct RenderedSection {
    std::optional<QString> heading;
    QList<CategoryGroup> categoryGroups;

    // The heading, or "__top__" for the part before the first heading.
    QString id() const { return heading.value_or(QStringLiteral("__top__")); }

    bool operator==(const RenderedSection &other) const = default;
};

} // namespace tessaly
