// The inline formatter: ranges inside the shown text, stripMarkers giving the
// parsed text, and toHTML well nested with the shown text exactly once.

#include "FuzzCheck.h"
#include "HtmlShape.h"

#include "TessalyCore/InlineFormatter.h"

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("inline-parse"), QStringLiteral("inline-html"),
                                              QStringLiteral("stylize"), QStringLiteral("copy")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    const InlineFormatResult result = InlineFormatter::parse(*text);
    for (const InlineFormat &format : result.formats) {
        FUZZ_CHECK(format.range.location >= 0 && format.range.length > 0);
        // The bound is the parsed text, not the input, since the ranges index result.text.
        FUZZ_CHECK(format.range.end() <= result.text.size());
    }
    FUZZ_CHECK(InlineFormatter::stripMarkers(*text) == result.text);
    static const QSet<QString> elements{QStringLiteral("em"), QStringLiteral("strong"), QStringLiteral("code")};
    const fuzz::HtmlShape shape = fuzz::htmlShape(InlineFormatter::toHTML(*text));
    FUZZ_CHECK(shape.wellNested);
    // A subset test: any of the three may be absent, but no other element may occur. A < from the
    // note that was left unescaped would be read as a tag and tend to fail here or in the nesting
    // check.
    FUZZ_CHECK(elements.contains(shape.elements));
    FUZZ_CHECK(shape.attributes.isEmpty());
    // htmlShape has decoded the entities, so lost, doubled or twice-escaped text makes the two
    // differ.
    FUZZ_CHECK(shape.text == result.text);
    return 0;
}
