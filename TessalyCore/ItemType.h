#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tessaly {

class PrefixMapping;

// The closed list of the 21 kinds of line the markup knows. The enumerator
// value is the kind's fixed tag; the raw name is what gets stored.
class ItemType {
public:
    enum Kind : quint8 {
        heading,
        task,
        completion,
        highlight,
        question,
        quotation,
        bullet,
        numbered,
        code,
        media,
        math,
        timer,
        loopingTimer,
        table,
        move,
        comment,
        hardBreak,
        stock,
        find,
        callout,
        plainText,
    };
    static constexpr int count = 21;

    constexpr ItemType(Kind kind = plainText) : m_kind(kind) {}
    constexpr operator Kind() const { return m_kind; }
    constexpr Kind kind() const { return m_kind; }
    constexpr int tag() const { return int(m_kind); }

    // The kind whose raw name equals the text exactly; "media" names none.
    static std::optional<ItemType> fromRawValue(const QString &rawValue);

    QString rawValue() const;
    // The built-in default prefix: one character, or empty for callout and plainText.
    QString prefix() const;
    // The prefix in force under the given mapping: the value stored for this
    // kind's raw name, empty when the mapping has none (not the default).
    QString prefix(const PrefixMapping &mapping) const;
    bool isCallout() const;
    std::optional<QString> builtInCalloutId() const;
    std::optional<ItemType> filterCategory() const;
    std::optional<ItemType> sortCategory() const;
    int defaultDisplayOrder() const;
    QString captureLabel() const;
    QString captureIcon() const;

    static const QList<ItemType> &allCases();
    static const QSet<ItemType> &advancedTypes();
    static QString defaultQuickCaptureTypes();
    static const QString &defaultDisabledPrefixes();

private:
    Kind m_kind;
};

inline size_t qHash(ItemType type, size_t seed = 0) noexcept
{
    return qHash(type.rawValue(), seed);
}

} // namespace tessaly
