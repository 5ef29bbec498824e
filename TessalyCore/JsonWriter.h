#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// Compact JSON text in a fixed member order, escaped the way the system's
// stored texts are escaped: quotation mark, backslash and solidus get a
// backslash, control characters their short or \u00XX form, everything else
// is written as it is. QJsonDocument sorts members and never escapes the
// solidus, so the stored forms that need either are written through this.
class JsonWriter {
public:
    static QString quoted(const QString &text);
    static QString array(const QStringList &strings);

    JsonWriter &add(const QString &key, const QString &value);
    JsonWriter &add(const QString &key, const char *value) { return add(key, QString::fromUtf8(value)); }
    JsonWriter &add(const QString &key, const std::optional<QString> &value);
    JsonWriter &add(const QString &key, bool value);
    JsonWriter &add(const QString &key, int value) { return add(key, qint64(value)); }
    JsonWriter &add(const QString &key, qint64 value);
    JsonWriter &add(const QString &key, const std::optional<qint64> &value);
    JsonWriter &add(const QString &key, double value);
    JsonWriter &addNull(const QString &key);
    // A value that is already JSON text (an array, a nested object).
    JsonWriter &addRaw(const QString &key, const QString &json);

    QString toString() const { return m_text + QLatin1Char('}'); }

private:
    void key(const QString &name);
    QString m_text = QStringLiteral("{");
};

} // namespace tessaly
