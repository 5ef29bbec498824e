#pragma once

namespace tessaly {

// Which variant of Markdown the exports write. Stored and passed as its
// code; a code other than 1, 2 and 3 writes the standard variant.
struct MarkdownFlavor {
    static constexpr int standard = 0;
    static constexpr int obsidian = 1;
    static constexpr int iaWriter = 2;
    static constexpr int bear = 3;

    int code = standard;

    bool isObsidian() const { return code == obsidian; }
    bool isIAWriter() const { return code == iaWriter; }
    bool isBear() const { return code == bear; }
};

} // namespace tessaly
