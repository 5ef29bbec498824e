#pragma once

#include <QString>

namespace tessaly {

// A note's raw markup as plain Markdown or as a simple HTML document, one
// piece per item, read with the default prefixes whatever the user's own
// mapping is, with no kind disabled and blocks on. Headings become
// second-level headings, numbered items "1."; completions, media, maths,
// timers, tables, moves, comments, hard breaks, stocks, finds and callouts
// leave no trace. Pure; no window needed.
class NoteContentConversion {
public:
    NoteContentConversion() = delete;

    static QString noteMarkdown(const QString &rawText);
    // "<html><body><h1>" and the escaped title, then the items (content
    // escaped, inline emphasis and code as elements), then "</body></html>".
    static QString noteHTML(const QString &rawText, const QString &title);
};

} // namespace tessaly
