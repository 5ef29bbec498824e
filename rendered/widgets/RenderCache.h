#pragma once

#include "TessalyCore/InlineFormatter.h"
#include "rendered/LruCache.h"
#include "rendered/StylizationResult.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessaly {

struct AttributedText;

// What the inline parse and the stylizer made of one text, kept so that a
// change of font or colour alone does not parse and stylize it again.
struct RenderCacheEntry {
    std::optional<InlineFormatResult> formatResult; // absent when inline formatting is disabled
    QString cleanText;                              // without inline markers (or the raw text)
    std::optional<StylizationResult> stylizationResult; // with smart typography only
    QString displayText;                            // the text finally shown
    std::optional<QList<InlineFormat>> remappedFormats; // formats moved onto the stylized text
};

struct RenderCacheEntryKey {
    QString text;
    bool smartTypography = false;
    bool inlineFormattingDisabled = false;

    bool operator==(const RenderCacheEntryKey &other) const = default;
};

// Everything the finished text of an item depends on. Colours are kept as
// their RGBA values, so that equal colours made differently share an entry;
// a size of -0 is the size 0.
struct AttributedTextKey {
    QString text;
    bool smartTypography = false;
    bool inlineFormattingDisabled = false;
    QString fontFamily;
    double fontSize = 0;
    std::optional<quint64> foregroundColor; // QColor::rgba64()
    std::optional<quint64> renderedTextColor;
    std::optional<QString> fontWeight;
    bool isItalic = false;
    bool isStrikethrough = false;

    bool operator==(const AttributedTextKey &other) const;
};

// The two caches of rendered item text, least recently used first out: one
// of inline parses and stylizations per text, one of finished texts per text
// and look. Each holds at most 512 entries and, as what an entry keeps grows
// with its text, at most `textBudget` UTF-16 units of item text (512 entries
// of 128 units; most items are shorter, so in most notes the entries run out
// first): every keystroke in a long paragraph makes a new entry, and 512
// versions of a paragraph of 10,000 characters would hold tens of megabytes.
// A lookup compares the whole key, never trusting a hash alone. Main thread
// only.
class RenderCache {
public:
    static constexpr qsizetype capacity = 512;
    static constexpr qsizetype textBudget = 64 * 1024;

    using EntryHash = LruCache<RenderCacheEntryKey, std::shared_ptr<const RenderCacheEntry>>::Hash;
    using AttributedTextHash = LruCache<AttributedTextKey, std::shared_ptr<const AttributedText>>::Hash;

    // Made on first use, kept for the life of the process.
    static RenderCache &shared();

    RenderCache();
    RenderCache(EntryHash entryHash, AttributedTextHash attributedTextHash);

    std::shared_ptr<const RenderCacheEntry> entry(const RenderCacheEntryKey &key);
    void storeEntry(const RenderCacheEntryKey &key, std::shared_ptr<const RenderCacheEntry> entry);

    std::shared_ptr<const AttributedText> attributedText(const AttributedTextKey &key);
    void storeAttributedText(const AttributedTextKey &key, std::shared_ptr<const AttributedText> text);

    qsizetype entryCount() const { return m_entries.size(); }
    qsizetype attributedTextCount() const { return m_attributedTexts.size(); }
    // The UTF-16 units of item text each cache holds.
    qsizetype entryTextSize() const { return m_entries.totalCost(); }
    qsizetype attributedTextSize() const { return m_attributedTexts.totalCost(); }

    static quint64 hash(const RenderCacheEntryKey &key);
    static quint64 hash(const AttributedTextKey &key);

    // `text` in a buffer of its own, for what the caches keep. An item's text
    // usually shares a block of a few kilobytes with the lines around it (the
    // parser cuts lines from shared blocks); kept in a cache, it would keep
    // that whole block alive long after the note moved on, once for every
    // version of a line being typed. Texts already alone in their buffer are
    // not copied.
    static QString ownText(const QString &text);

private:
    LruCache<RenderCacheEntryKey, std::shared_ptr<const RenderCacheEntry>> m_entries;
    LruCache<AttributedTextKey, std::shared_ptr<const AttributedText>> m_attributedTexts;
};

} // namespace tessaly
