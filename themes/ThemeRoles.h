#pragma once

#include "TessalyCore/ItemType.h"

#include <array>
#include <optional>

namespace tessaly {

// The colour roles of a theme without the colours: QtCore only, so that
// headless models (the editor's highlighting) can say which role colours
// what, and the view that owns a Theme turns the role into a colour. Theme
// inherits these names, so Theme::Role and Theme::task are the same names.
class ThemeRoles {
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

    // The role of lines and items of an item type, or none for the kinds
    // that have no role of their own (heading, completion, hardBreak,
    // callout, plainText). A table lookup: the highlighter asks on every line.
    static constexpr std::optional<Role> roleFor(ItemType type)
    {
        const int position = type.tag();
        if (position < 0 || position >= int(itemRoles.size()) || itemRoles[position] < 0)
            return std::nullopt;
        return Role(itemRoles[position]);
    }

private:
    // Item type (by declaration order) to role; -1 is no role.
    static constexpr std::array<int, ItemType::count> itemRoles{
        -1,        // heading
        task,      // task
        -1,        // completion
        highlight, // highlight
        question,  // question
        quotation, // quotation
        bullet,    // bullet
        bullet,    // numbered
        code,      // code
        media,     // media
        math,      // math
        timer,     // timer
        timer,     // loopingTimer
        table,     // table
        move,      // move
        comment,   // comment
        -1,        // hardBreak
        stock,     // stock
        find,      // find
        -1,        // callout
        -1,        // plainText
    };
};

} // namespace tessaly
