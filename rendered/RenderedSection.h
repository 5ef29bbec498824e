#pragma once

#include "BuildIdentity.h"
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
    // Not part of the value: see BuildIdentity.
    BuildIdentity identity = BuildIdentity();

    // The heading, or "__top__" for the part before the first heading.
    QString id() const { return heading.value_or(QStringLiteral("__top__")); }

    // By value: all but the identity.
    bool operator==(const RenderedSection &other) const
    {
        return heading == other.heading && categoryGroups == other.categoryGroups;
    }
    // Equal: told by the identity when it is the same, else by value.
    bool isSameAs(const RenderedSection &other) const { return identity == other.identity || *this == other; }
};

} // namespace tessaly
