#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

namespace tessaly {

// A text that may be missing, in the room of one QString. A long note keeps
// several such texts on each of its items, and std::optional<QString> pads
// every one of them to 32 bytes; this holds 24. Missing is the null string,
// so a text that is there but empty is held as an empty string that is not
// null. It reads and compares as std::optional<QString> does, and converts
// to and from it.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) { }
    OptionalText(const QString &text)
        : m_text(present(text))
    {
    }
    OptionalText(QString &&text)
        : m_text(present(std::move(text)))
    {
    }
    OptionalText(const std::optional<QString> &text)
        : m_text(text ? present(*text) : QString())
    {
    }
    OptionalText(std::optional<QString> &&text)
        : m_text(text ? present(std::move(*text)) : QString())
    {
    }

    OptionalText &operator=(std::nullopt_t)
    {
        m_text = QString();
        return *this;
    }

    bool has_value() const { return !m_text.isNull(); }
    explicit operator bool() const { return has_value(); }
    // Only when there is a text, as for std::optional.
    const QString &operator*() const { return m_text; }
    const QString *operator->() const { return &m_text; }
    const QString &value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return m_text;
    }
    QString value_or(const QString &fallback) const { return has_value() ? m_text : fallback; }
    void reset() { m_text = QString(); }

    operator std::optional<QString>() const
    {
        return has_value() ? std::optional<QString>(m_text) : std::nullopt;
    }

    friend bool operator==(const OptionalText &a, const OptionalText &b)
    {
        return a.has_value() == b.has_value() && a.m_text == b.m_text;
    }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b)
    {
        return b ? a.has_value() && a.m_text == *b : !a.has_value();
    }
    friend bool operator==(const OptionalText &a, const QString &b) { return a.has_value() && a.m_text == b; }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }

private:
    // A text that is there is never the null string, even when it was given
    // as one.
    static QString present(QString text) { return text.isNull() ? QString(0, Qt::Uninitialized) : text; }

    QString m_text;
};

} // namespace tessaly

Q_DECLARE_TYPEINFO(tessaly::OptionalText, Q_RELOCATABLE_TYPE);
