#pragma once

#include <QString>

#include <optional>

namespace tessaly {

class PrefixMapping;

// Renders the whole text of a note as a standalone HTML page or as Markdown.
// Both read the note as the line parser and block grouping see it, with
// multi-line blocks on and nothing locked. Pure functions, any thread.
class TessalyRenderer {
public:
    // The page holds the light and the dark palette; the viewer's colour
    // scheme chooses. darkMode changes nothing in the output.
    static QString renderHTML(const QString &text, const PrefixMapping &prefixMapping,
                              const std::optional<QString> &title = std::nullopt,
                              bool darkMode = false,
                              const std::optional<QString> &imageBasePath = std::nullopt);

    static QString renderMarkdown(const QString &text, const PrefixMapping &prefixMapping,
                                  const std::optional<QString> &imageBasePath = std::nullopt);

private:
    class HtmlWriter;
    class MarkdownWriter;
};

} // namespace tessaly
