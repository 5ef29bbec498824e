#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace tessaly {

// One value as SQLite stores it: NULL, a 64-bit integer, a double, text or a
// blob. Statements bind these and rows hand them back; booleans travel as the
// integers 0 and 1 and absent optionals as NULL.
class SqlValue {
public:
    enum class Type { null, integer, real, text, blob };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int value) : m_value(qint64(value)) {}
    SqlValue(qint64 value) : m_value(value) {}
    SqlValue(bool value) : m_value(qint64(value ? 1 : 0)) {}
    SqlValue(double value) : m_value(value) {}
    SqlValue(const QString &value) : m_value(value) {}
    SqlValue(const char *value) : m_value(QString::fromUtf8(value)) {}
    SqlValue(const QByteArray &value) : m_value(value) {}
    template <typename T>
    SqlValue(const std::optional<T> &value)
    {
        if (value)
            *this = SqlValue(*value);
    }

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::null; }

    // Each answers only when the value holds exactly that type.
    std::optional<qint64> integer() const;
    std::optional<double> real() const;
    std::optional<QString> text() const;
    std::optional<QByteArray> blob() const;

    bool operator==(const SqlValue &other) const = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> m_value;
};

} // namespace tessaly
