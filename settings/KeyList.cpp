/*
 * Converts between key lists and the JSON text the settings store. Both encoders end in the same
 * compact form, and decode() reads it back.
 */
#include "KeyList.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tessaly {

QStringList KeyList::decode(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList keys;
    const QJsonArray array = document.array();
    keys.reserve(array.size());
    for (const QJsonValue &value : array) {
        // One wrong element discards the strings already gathered, so ["a",1] gives an empty list
        // and not "a".
        if (!value.isString())
            return {};
        keys.push_back(value.toString());
    }
    return keys;
}

QString KeyList::encode(const QStringList &keys)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

QString KeyList::encode(const QSet<QString> &keys)
{
    QStringList sorted(keys.begin(), keys.end());
    // QSet has no fixed iteration order, so without the sort equal sets could give different
    // texts.
    std::sort(sorted.begin(), sorted.end());
    return encode(sorted);
}

} // namespace tessaly
