#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tessaly {

// The settings that list category keys ("defaultHiddenCategories",
// "defaultUpliftedCategories", "defaultCategoryOrder", "disabledPrefixes",
// "quickCaptureTypes") hold JSON text, never a stored list. Every reader
// decodes it the same way.
class KeyList {
public:
    KeyList() = delete;

    // The strings of a JSON array of strings; anything else (not JSON, not an
    // array, an element that is no string) is the empty list.
    static QStringList decode(const QString &text);
    // Compact JSON, order kept.
    static QString encode(const QStringList &keys);
    // The set as an array: sorted, so that equal sets store equal texts.
    static QString encode(const QSet<QString> &keys);
};

} // namespace tessaly
