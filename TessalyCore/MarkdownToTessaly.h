#pragma once

#include <QString>

namespace tessaly {

class PrefixMapping;

// Turns a Markdown document into note text, line by line, writing the
// prefixes of the given mapping. Inline markup is left as it is: notes use
// the same star and backtick conventions. Never fails and keeps no state.
class MarkdownToTessaly {
public:
    MarkdownToTessaly() = delete;

    static QString convert(const QString &markdown, const PrefixMapping &prefixMapping);

private:
    struct Prefixes;
    enum class BlockquoteStyle { highlight, question, plain };
    class Conversion;
};

} // namespace tessaly
