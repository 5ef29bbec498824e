/*
 * Typed reads of a value: an accessor asks the variant for its own alternative and returns a copy,
 * or nullopt for another type. An integer 3 read through real() gives nothing, not 3.0.
 */
#include "SqlValue.h"

namespace tessaly {

std::optional<qint64> SqlValue::integer() const
{
    if (const auto *v = std::get_if<qint64>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<double> SqlValue::real() const
{
    if (const auto *v = std::get_if<double>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QString> SqlValue::text() const
{
    if (const auto *v = std::get_if<QString>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QByteArray> SqlValue::blob() const
{
    if (const auto *v = std::get_if<QByteArray>(&m_value))
        return *v;
    return std::nullopt;
}

} // namespace tessaly
