// Markdown import: no word of the input comes out more often than it went
// in (a rule that copies text twice, or loops, shows here).

#include "FuzzCheck.h"

#include "TessalyCore/MarkdownToTessaly.h"
#include "TessalyCore/PrefixMapping.h"

#include <QHash>

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("import-md")};

namespace {

QHash<QString, int> wordCounts(const QString &text)
{
    QHash<QString, int> counts;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && (text[i].isLetterOrNumber() || text[i].isSurrogate());
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            ++counts[text.mid(start, i - start)];
            start = -1;
        }
    }
    return counts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    const QHash<QString, int> in = wordCounts(*text);
    const QHash<QString, int> out = wordCounts(MarkdownToTessaly::convert(*text, PrefixMapping::defaults()));
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        FUZZ_CHECK(out.value(it.key()) <= it.value());
    return 0;
}
