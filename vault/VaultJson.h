#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The pretty-printed JSON of the vault's side files: one flat object, one
// member per line, indented by two spaces, members in the order added (the
// writers add them sorted by key), a final line feed. Strings are escaped as
// every other stored JSON text of the program (JsonWriter).
class VaultJson {
public:
    // value is JSON text already (see the helpers below).
    void add(const QString &key, const QString &value);
    QByteArray toBytes() const;

    static QString quoted(const QString &text);
    static QString boolean(bool value);
    static QString array(const QStringList &strings);

    // RFC 3339 in UTC with whole seconds: 2026-01-31T08:05:09Z.
    static QString formatDate(const QDateTime &date);
    // An RFC 3339 date-time without fractional seconds ("Z" or an offset);
    // none for anything else.
    static std::optional<QDateTime> parseDate(const QString &text);

private:
    QStringList m_members;
};

} // namespace tessaly
