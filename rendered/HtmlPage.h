#pragma once

#include <QString>

namespace tessaly {

// A complete, self-contained HTML page around a note's HTML fragment, with a
// fixed inline style sheet, for applications that take HTML from the
// clipboard.
class HtmlPage {
public:
    HtmlPage() = delete;

    // The page: doctype, head with the style sheet, an "<h1>" of the escaped
    // title unless it is empty, the body fragment as it is. Parts are joined
    // with line feeds; no line feed at the end.
    static QString htmlDocument(const QString &title, const QString &body);
};

} // namespace tessaly
