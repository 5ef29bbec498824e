/*
 * Keeps parsed texts and finished texts in two LRU caches, each with the same entry limit and the
 * same budget of text length. Entries go in and out through thin calls, so the care lies in the
 * keys: equality and hash have to agree on every field, which is why both pass the font size
 * through one normalisation.
 */
#include "RenderCache.h"

#include <QHashFunctions>

namespace tessaly {

namespace {

// +0 and -0 are one size.
double normalisedSize(double size)
{
    return size == 0 ? 0.0 : size;
}

} // namespace

bool AttributedTextKey::operator==(const AttributedTextKey &other) const
{
    return text == other.text && smartTypography == other.smartTypography
           && inlineFormattingDisabled == other.inlineFormattingDisabled && fontFamily == other.fontFamily
           && normalisedSize(fontSize) == normalisedSize(other.fontSize) && foregroundColor == other.foregroundColor
           && renderedTextColor == other.renderedTextColor && fontWeight == other.fontWeight
           && isItalic == other.isItalic && isStrikethrough == other.isStrikethrough;
}

RenderCache &RenderCache::shared()
{
    static RenderCache cache;
    return cache;
}

RenderCache::RenderCache()
    : RenderCache([](const RenderCacheEntryKey &key) { return hash(key); },
                  [](const AttributedTextKey &key) { return hash(key); })
{
}

// An entry's cost is the length of its key's text, not the size of the value behind it.
RenderCache::RenderCache(EntryHash entryHash, AttributedTextHash attributedTextHash)
    : m_entries(capacity, std::move(entryHash), textBudget,
                [](const RenderCacheEntryKey &key) { return key.text.size(); })
    , m_attributedTexts(capacity, std::move(attributedTextHash), textBudget,
                        [](const AttributedTextKey &key) { return key.text.size(); })
{
}

quint64 RenderCache::hash(const RenderCacheEntryKey &key)
{
    return qHashMulti(QHashSeed::globalSeed(), key.text, key.smartTypography, key.inlineFormattingDisabled);
}

quint64 RenderCache::hash(const AttributedTextKey &key)
{
    // Adding 1 keeps a present value whose hash is 0 apart from an absent one, which gives 0.
    const auto optionalHash = [](const auto &value) -> size_t { return value ? qHash(*value) + 1 : 0; };
    return qHashMulti(QHashSeed::globalSeed(), key.text, key.smartTypography, key.inlineFormattingDisabled, key.fontFamily,
                      normalisedSize(key.fontSize), optionalHash(key.foregroundColor),
                      optionalHash(key.renderedTextColor), optionalHash(key.fontWeight), key.isItalic,
                      key.isStrikethrough);
}

QString RenderCache::ownText(const QString &text)
{
    // A slice reports the capacity of its whole block: 40 units cut from a block of 4,000 are
    // copied, while a text without spare room is returned as it is, sharing its buffer.
    if (text.capacity() <= text.size())
        return text;
    return QString(text.constData(), text.size());
}

std::shared_ptr<const RenderCacheEntry> RenderCache::entry(const RenderCacheEntryKey &key)
{
    // A miss comes back as null, so callers test the pointer.
    return m_entries.find(key).value_or(nullptr);
}

void RenderCache::storeEntry(const RenderCacheEntryKey &key, std::shared_ptr<const RenderCacheEntry> entry)
{
    m_entries.insert(key, std::move(entry));
}

std::shared_ptr<const AttributedText> RenderCache::attributedText(const AttributedTextKey &key)
{
    return m_attributedTexts.find(key).value_or(nullptr);
}

void RenderCache::storeAttributedText(const AttributedTextKey &key, std::shared_ptr<const AttributedText> text)
{
    m_attributedTexts.insert(key, std::move(text));
}

} // namespace tessaly
