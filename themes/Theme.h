#pragma once

#include "TessalyCore/ItemType.h"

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
class Theme {
public:
    // The colour roles, in declaration order.
    enum Role : quint8 {
        editorBackground,
        editorText,
        editorCursor,
        paperPattern,
        task,
        highlight,
        question,
        quotation,
        bullet,
        code,
        media,
        math,
        timer,
        table,
        move,
        comment,
        find,
        stock,
        heading,
        delimiter,
        completionSuccess,
        completionFailure,
        renderedBackground,
        renderedText,
        secondary,
        tertiary,
        highlightBackground,
        quotationBackground,
        codeBlockBackground,
        findHighlight,
        findReplacement,
        mathError,
        linkColor,
        linkFlash,
        selectionBackground,
        scrollbarKnob,
        copyFlash,
        windowBackground,
    };
    static constexpr int roleCount = 38;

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

    // The colour of lines and items of an item type, or none for the kinds
    // that have no role of their own (heading, completion, hardBreak,
    // callout, plainText). A table lookup: the highlighter asks on every pass.
    std::optional<QColor> colorFor(ItemType type) const;
    static std::optional<Role> roleFor(ItemType type);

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
