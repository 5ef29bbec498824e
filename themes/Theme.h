#pragma once

#include "TessalyCore/ItemType.h"
#include "themes/ThemeRoles.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace tessaly {

// A colour theme: an immutable record of the colours every view draws with.
// There are exactly fifteen, all built in; the user only chooses one. Copies
// share their colours. Two themes are the same theme when their ids are equal.
class Theme : public ThemeRoles {
public:
    // The role's name as written in code, e.g. "editorBackground".
    static QString roleName(Role role);

    const QString &id() const;
    const QString &displayName() const;
    bool isDark() const;
    // The highlight.js style for code blocks while this theme is current.
    const QString &codeHighlightTheme() const;

    // Named system colours are already resolved for the theme's own
    // appearance (light for the light themes, dark for the dark ones).
    const QColor &color(Role role) const;

    // The colour of roleFor(type), or none when the type has no role.
    std::optional<QColor> colorFor(ItemType type) const;

    // Seven light themes, then eight dark ones, in the order the picker shows.
    static const QList<Theme> &builtIns();
    static const QList<Theme> &lightThemes();
    static const QList<Theme> &darkThemes();
    // The built-in theme with exactly this id, else System Light, which is
    // also the theme of any view that was given none.
    static const Theme &named(const QString &id);

    // "#rrggbbaa", each component the integer part of component x 255.
    static QString hexRgba(const QColor &color);

    bool operator==(const Theme &other) const { return id() == other.id(); }

    // Only the built-in list makes themes.
    struct Data;
    explicit Theme(std::shared_ptr<const Data> data) : d(std::move(data)) {}

private:
    std::shared_ptr<const Data> d;
};

} // namespace tessaly
