#pragma once

#include "SqlValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tessaly {

// One fetched row, read by column name. The required readers throw a decoding
// DatabaseError when the column is missing, NULL or of another type; the
// optional readers answer none for a missing column or NULL and throw only
// for a value of the wrong type. Nothing is guessed.
class Row {
public:
    // The column names of a statement, shared by all rows it returns.
    struct Columns {
        QStringList names;
        // Views into `names`, which never change once the statement is prepared.
        std::unordered_map<std::u16string_view, int> index;
        int find(const QString &name) const
        {
            const auto it = index.find({reinterpret_cast<const char16_t *>(name.constData()), size_t(name.size())});
            return it == index.end() ? -1 : it->second;
        }
    };

    Row(std::shared_ptr<const Columns> columns, QList<SqlValue> values);

    const QStringList &columnNames() const { return m_columns->names; }
    bool hasColumn(const QString &name) const { return find(name) >= 0; }
    // The value of the column; NULL when the row has no such column.
    const SqlValue &value(const QString &name) const;
    const SqlValue &value(int index) const;
    int count() const { return int(m_values.size()); }

    qint64 integer(const QString &name) const;
    std::optional<qint64> optionalInteger(const QString &name) const;
    bool boolean(const QString &name) const;
    QString text(const QString &name) const;
    std::optional<QString> optionalText(const QString &name) const;
    // Dates in the form of DatabaseDate.
    QDateTime date(const QString &name) const;
    std::optional<QDateTime> optionalDate(const QString &name) const;
    // A compact JSON array of strings, as lists are stored.
    QStringList stringList(const QString &name) const;

private:
    int find(const QString &name) const;

    std::shared_ptr<const Columns> m_columns;
    QList<SqlValue> m_values;
    // Records read their columns mostly in table order, so the column after
    // the last one found is tried first.
    mutable int m_next = 0;
};

} // namespace tessaly
