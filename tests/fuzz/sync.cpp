// The sync engine over a whole note: items on lines of the note, completion
// results on lines of the note, and the same text giving the same items.

#include "FuzzCheck.h"

#include "TessalyCore/PrefixMapping.h"
#include "storage/SyncEngine.h"

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("sync"), QStringLiteral("sections"),
                                              QStringLiteral("process")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    const qsizetype lineCount = text->count(QLatin1Char('\n')) + 1;
    SyncEngine engine(PrefixMapping::defaults());
    const SyncEngine::Result first = engine.sync(1, *text, {}, false, false);
    for (const NoteItem &item : first.items)
        FUZZ_CHECK(item.lineNumber >= 0 && item.lineNumber < lineCount);
    for (auto it = first.completionResults.cbegin(); it != first.completionResults.cend(); ++it)
        FUZZ_CHECK(it.key() >= 0 && it.key() < lineCount);
    SyncEngine other(PrefixMapping::defaults());
    FUZZ_CHECK(other.sync(1, *text, {}, false, false).items == first.items);
    engine.sync(1, *text, {}, true, true);
    return 0;
}
