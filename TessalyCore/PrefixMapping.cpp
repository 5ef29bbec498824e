/*
 * Holds the table that says which prefix starts which kind of line, for built-in item types and
 * for custom callouts, whose keys carry a "callout:" marker in front of the id. The table is read
 * from and written to JSON object text, and types missing from that text get their default prefix.
 * Lookups go both ways, from type or callout to prefix and back. The setters share setChecked(),
 * which makes the change, validates the table and undoes the change on failure. Reading does not
 * validate prefixes, so a loaded table can still fail isValid().
 */
#include "PrefixMapping.h"

#include "Graphemes.h"
#include "JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessaly {

namespace {

const QString calloutKeyPrefix = QStringLiteral("callout:");

bool isSurrogateUnit(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The text form is UTF-8, which cannot carry an unpaired surrogate.
bool isWellFormed(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            // A complete pair is consumed in one step, so a low surrogate met later in the loop
            // has no partner and is rejected.
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            return false;
        }
        if (c.isLowSurrogate())
            return false;
    }
    return true;
}

} // namespace

// Orders by code point. U+FF01 against U+1F600 compares the units 0xFF01 and 0xD83D: plain unit
// order would put the second first, but here the surrogate side counts as larger, so U+FF01 comes
// first.
bool PrefixMapping::CodePointLess::operator()(const QString &a, const QString &b) const
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // UTF-16 order differs from code-point order only where a surrogate
        // (a scalar from U+10000 up) meets a unit from U+E000 up.
        if (isSurrogateUnit(x) != isSurrogateUnit(y) && (x >= 0xE000 || y >= 0xE000))
            return isSurrogateUnit(y);
        return x < y;
    }
    // With an equal common part the shorter text comes first, and equal texts give false, as a
    // strict ordering requires.
    return a.size() < b.size();
}

PrefixMapping::PrefixMapping() : mapping(defaults().mapping) {}

// A type listed here gets a default prefix, is filled in when stored text lacks it, and must have
// a valid prefix of its own for isValid() to pass. plainText and callout are not listed.
const QList<ItemType> &PrefixMapping::configurableTypes()
{
    static const QList<ItemType> types = {
        ItemType::heading, ItemType::task, ItemType::completion, ItemType::highlight, ItemType::question,
        ItemType::quotation, ItemType::bullet, ItemType::numbered, ItemType::code, ItemType::media,
        ItemType::math, ItemType::timer, ItemType::loopingTimer, ItemType::table, ItemType::stock,
        ItemType::move, ItemType::comment, ItemType::hardBreak, ItemType::find,
    };
    return types;
}

const PrefixMapping &PrefixMapping::defaults()
{
    static const PrefixMapping mapping = [] {
        // Must not use the default constructor: that one copies from defaults() and would re-enter
        // the initialization of this very static.
        PrefixMapping m{Empty{}};
        for (ItemType type : configurableTypes())
            m.mapping[type.rawValue()] = type.prefix();
        return m;
    }();
    return mapping;
}

std::optional<PrefixMapping> PrefixMapping::fromRawValue(const QString &rawValue)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(rawValue.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    PrefixMapping result{Empty{}};
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a string rejects the whole text; entries are not skipped one by
        // one.
        if (!it.value().isString())
            return std::nullopt;
        const QString key = it.key();
        const QString value = it.value().toString();
        // A "\ud800" escape decodes to a lone surrogate, which is no text.
        if (!isWellFormed(key) || !isWellFormed(value))
            return std::nullopt;
        result.mapping[key] = value;
    }
    // Inserts only where the key is absent, so a stored prefix is kept, even an empty one. The
    // text "{}" therefore yields the plain defaults.
    for (ItemType type : configurableTypes())
        result.mapping.try_emplace(type.rawValue(), type.prefix());
    return result;
}

std::optional<PrefixMapping> PrefixMapping::fromJsonValue(const QJsonValue &value)
{
    // Expects a JSON string that itself contains the object text; a nested JSON object is refused.
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

QString PrefixMapping::rawValue() const
{
    JsonWriter writer;
    for (const auto &[key, value] : mapping) {
        // One malformed entry gives up the whole output. Reading "{}" back produces the defaults,
        // without any callout prefixes.
        if (!isWellFormed(key) || !isWellFormed(value))
            return QStringLiteral("{}");
        writer.add(key, value);
    }
    return writer.toString();
}

QString PrefixMapping::calloutKey(const QString &calloutId) { return calloutKeyPrefix + calloutId; }

QString PrefixMapping::prefix(ItemType type) const
{
    const auto it = mapping.find(type.rawValue());
    // An empty result can mean a missing key or an empty prefix; prefixForCalloutId() keeps the
    // two apart for callouts.
    return it == mapping.end() ? QString() : it->second;
}

std::optional<QString> PrefixMapping::prefixChar(ItemType type) const
{
    const QString value = prefix(type);
    if (value.isEmpty())
        return std::nullopt;
    return Graphemes::first(value).toString();
}

std::optional<QString> PrefixMapping::prefixForCalloutId(const QString &calloutId) const
{
    const auto it = mapping.find(calloutKey(calloutId));
    if (it == mapping.end())
        return std::nullopt;
    return it->second;
}

// Compares the whole stored prefix, not just its first character. If several keys share it, the
// first usable one in table order wins; a key that is neither a callout nor a known type is passed
// over.
std::optional<ItemType> PrefixMapping::type(QStringView character) const
{
    for (const auto &[key, value] : mapping) {
        if (value != character)
            continue;
        if (key.startsWith(calloutKeyPrefix))
            return ItemType(ItemType::callout);
        if (const auto type = ItemType::fromRawValue(key))
            return type;
    }
    return std::nullopt;
}

std::optional<QString> PrefixMapping::calloutId(QStringView character) const
{
    for (const auto &[key, value] : mapping) {
        // Looks at callout keys alone, while type() takes the first match of either kind. The two
        // can disagree if a callout shares its prefix with a type, which
        // isValidIncludingCallouts() rules out.
        if (value == character && key.startsWith(calloutKeyPrefix))
            return calloutIdOfKey(key);
    }
    return std::nullopt;
}

QString PrefixMapping::calloutIdOfKey(const QString &calloutKey)
{
    // Checked in debug builds only. In others, a key without the marker would silently lose its
    // first eight characters.
    Q_ASSERT(calloutKey.startsWith(calloutKeyPrefix));
    return calloutKey.mid(calloutKeyPrefix.size());
}

// Returns the full keys, marker included; calloutIdOfKey() turns "callout:tip" into "tip".
QStringList PrefixMapping::calloutKeys() const
{
    QStringList keys;
    for (const auto &entry : mapping) {
        if (entry.first.startsWith(calloutKeyPrefix))
            keys.push_back(entry.first);
    }
    return keys;
}

namespace {

// Leaves out the entry being edited, so its own current character does not count as taken. Empty
// prefixes occupy no character, and of a longer prefix just the first character counts.
template<typename Map>
QSet<QString> firstCharactersExcept(const Map &mapping, const QString &excludedKey)
{
    QSet<QString> used;
    for (const auto &[key, value] : mapping) {
        if (key != excludedKey && !value.isEmpty())
            used.insert(Graphemes::first(value).toString());
    }
    return used;
}

} // namespace

QSet<QString> PrefixMapping::usedCharacters(ItemType excluding) const
{
    return firstCharactersExcept(mapping, excluding.rawValue());
}

QSet<QString> PrefixMapping::usedCharactersExcludingCalloutId(const QString &calloutId) const
{
    return firstCharactersExcept(mapping, calloutKey(calloutId));
}

bool PrefixMapping::isValidPrefixChar(QStringView character)
{
    if (character.size() != 1)
        return false;
    const char16_t c = character[0].unicode();
    // Accepts visible ASCII without the space. The backslash is excluded because a line that
    // begins with one is an escaped line.
    if (c < 33 || c > 126 || c == u'\\')
        return false;
    const bool letterOrDigit = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return !letterOrDigit;
}

bool PrefixMapping::isValid() const
{
    // A valid prefix character is one UTF-16 unit, so "exactly one character
    // that passes" is the same as "a value that passes".
    QSet<QString> seen;
    // Examines the configurable types alone; callout entries and unknown keys have no influence on
    // the answer.
    for (ItemType type : configurableTypes()) {
        const auto it = mapping.find(type.rawValue());
        if (it == mapping.end() || !isValidPrefixChar(it->second) || seen.contains(it->second))
            return false;
        seen.insert(it->second);
    }
    return true;
}

bool PrefixMapping::isValidIncludingCallouts() const
{
    // The loop below sees only entries that exist, so this call is what notices a type without
    // one. The set starts empty again because that loop revisits the configurable types.
    if (!isValid())
        return false;
    QSet<QString> seen;
    for (const auto &entry : mapping) {
        if (!isValidPrefixChar(entry.second) || seen.contains(entry.second))
            return false;
        seen.insert(entry.second);
    }
    return true;
}

// The check reads the stored table, so the change has to be made first. If heading holds "#" and
// task is given "#", isValid() meets it twice, task gets its old prefix back and the result is
// false. A fault elsewhere in the table makes the change fail as well.
bool PrefixMapping::setChecked(const QString &key, const QString &prefix, bool (PrefixMapping::*check)() const)
{
    const auto existing = mapping.find(key);
    // Copies the old text now, because the assignment below overwrites the entry the iterator
    // points to.
    const std::optional<QString> previous =
        existing == mapping.end() ? std::nullopt : std::optional<QString>(existing->second);
    mapping[key] = prefix;
    if ((this->*check)())
        return true;
    // A key that did not exist before is erased instead of left empty, so the table ends up
    // exactly as it was.
    if (previous)
        mapping[key] = *previous;
    else
        mapping.erase(key);
    return false;
}

bool PrefixMapping::setPrefix(const QString &prefix, ItemType type)
{
    // isValid() never looks at plainText, so without this test any text would be accepted and
    // stored for it.
    if (type == ItemType::plainText)
        return false;
    return setChecked(type.rawValue(), prefix, &PrefixMapping::isValid);
}

bool PrefixMapping::setCalloutPrefix(const QString &prefix, const QString &calloutId)
{
    return setChecked(calloutKey(calloutId), prefix, &PrefixMapping::isValidIncludingCallouts);
}

// Needs no check, since removing an entry cannot create a duplicate; an unknown id changes
// nothing.
void PrefixMapping::removeCalloutPrefix(const QString &calloutId) { mapping.erase(calloutKey(calloutId)); }

} // namespace tessaly
