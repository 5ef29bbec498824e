#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>

namespace tessaly {

// An edit that turned the `oldCount` lines from `first` into `newCount`
// lines, as the editor reports it (MarkupTextEditor::linesReplaced), counted
// against a list of `size` lines: counts below 1 count as 1 (an edit inside
// one line is first, 1, 1) and lines past the end are clamped to it. The
// first `kept` lines of the edit keep their place; after them the edit
// removed `removed - kept` lines or added `added - kept`. Every list kept
// one entry a line (styles, applied styles, the highlighting's steps)
// follows the edit through move(), so that all of them stay line for line.
struct LineSplice {
    int at = 0;
    int removed = 1;
    int added = 1;
    int kept = 1;

    static LineSplice of(qsizetype size, int first, int oldCount, int newCount)
    {
        LineSplice splice;
        splice.at = std::clamp(first, 0, int(size));
        splice.removed = std::min(std::max(oldCount, 1), int(size) - splice.at);
        splice.added = std::max(newCount, 1);
        splice.kept = std::min(splice.removed, splice.added);
        return splice;
    }

    bool movesLines() const { return removed != added; }

    // Drops the entries of the lines the edit removed and gives the lines
    // it added `value`; the entries of the lines it kept stay as they are.
    template <typename List, typename Value>
    void move(List &list, const Value &value) const
    {
        list.erase(list.begin() + at + kept, list.begin() + at + removed);
        list.insert(list.begin() + at + kept, std::size_t(added - kept), value);
    }
};

} // namespace tessaly
