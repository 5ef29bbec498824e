#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace tessaly {

// A 64-bit hasher fed field by field, for the change checks of the sync
// engine and the rendered pane. Every value is written into the input with
// its own boundary (texts and lists carry their length), so two different
// sequences of fields never feed the same bytes: ("ab", "c") and ("a", "bc")
// hash apart. The result is seeded once per process and is only ever compared
// within one run; it is never stored.
class Hasher {
public:
    void addInteger(qint64 value);
    void addBool(bool value);
    void addText(const QString &text);
    void addOptionalText(const std::optional<QString> &text);
    void addStringList(const QStringList &list);

    quint64 finalize() const;
    // Room for that many bytes of input, for callers that know roughly.
    void reserve(size_t bytes) { m_input.reserve(bytes); }

private:
    void addBytes(const void *data, qsizetype size) { m_input.append(static_cast<const char *>(data), size_t(size)); }
    std::string m_input;
};

} // namespace tessaly
