#pragma once

#include "TessalyCore/ItemType.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace tessaly {

// Which character at the start of a line stands for which item type. Keys are
// item-type raw names ("task", "image", ...) and "callout:" + a custom
// callout's id; values are prefix strings. A mapping read from stored text is
// taken as it is, valid or not: the validity checks are separate, and the
// editing operations undo any change that would leave the mapping invalid.
//
// "Character" here always means a user-perceived character (grapheme cluster).
class PrefixMapping {
public:
    // The default mapping.
    PrefixMapping();

    // The 19 item types that have a prefix, in their fixed order.
    static const QList<ItemType> &configurableTypes();
    static const PrefixMapping &defaults();

    // From the text form: a JSON object whose values are all strings. Every
    // key is kept; configurable types that are missing get their default.
    // None for anything else (not JSON, not an object, a non-string value).
    static std::optional<PrefixMapping> fromRawValue(const QString &rawValue);
    // Inside other JSON a mapping is a string holding its text form.
    static std::optional<PrefixMapping> fromJsonValue(const QJsonValue &value);

    // Compact JSON, keys in ascending code-point order, solidus escaped; "{}"
    // when a key or value is not valid Unicode (an unpaired surrogate).
    QString rawValue() const;
    QJsonValue toJsonValue() const { return rawValue(); }

    friend bool operator==(const PrefixMapping &a, const PrefixMapping &b) { return a.rawValue() == b.rawValue(); }

    // The value stored for the kind's raw name; empty when there is none.
    QString prefix(ItemType type) const;
    // The first character of that value; none when missing or empty.
    std::optional<QString> prefixChar(ItemType type) const;
    std::optional<QString> prefixForCalloutId(const QString &calloutId) const;
    // The kind whose whole value equals the character: callout for a
    // "callout:" key; keys that name no kind are passed over.
    std::optional<ItemType> type(QStringView character) const;
    // The id of the custom callout whose value equals the character.
    std::optional<QString> calloutId(QStringView character) const;
    // Every "callout:" key, whole, in ascending code-point order.
    QStringList calloutKeys() const;
    // The callout id such a key names: the key without its "callout:".
    static QString calloutIdOfKey(const QString &calloutKey);
    // First characters of all non-empty values except the given kind's own.
    QSet<QString> usedCharacters(ItemType excluding) const;
    QSet<QString> usedCharactersExcludingCalloutId(const QString &calloutId) const;

    // Printable ASCII other than space, letters, digits and the backslash
    // (the line format's escape character): 31 characters in all.
    static bool isValidPrefixChar(QStringView character);
    // Every configurable type has a distinct single valid character.
    bool isValid() const;
    // isValid, and every entry of the mapping has a distinct valid character.
    bool isValidIncludingCallouts() const;

    // Both answer false and leave the mapping as it was when the change would
    // make it invalid (plainText is always refused; callout uses the key
    // "callout").
    bool setPrefix(const QString &prefix, ItemType type);
    bool setCalloutPrefix(const QString &prefix, const QString &calloutId);
    void removeCalloutPrefix(const QString &calloutId);

private:
    // Ordered by code point, which is the order of the text form and of the
    // walks that answer lookups.
    struct CodePointLess {
        bool operator()(const QString &a, const QString &b) const;
    };
    using Map = std::map<QString, QString, CodePointLess>;

    struct Empty {};
    explicit PrefixMapping(Empty) {}

    static QString calloutKey(const QString &calloutId);
    bool setChecked(const QString &key, const QString &prefix, bool (PrefixMapping::*check)() const);

    Map mapping;
};

} // namespace tessaly
