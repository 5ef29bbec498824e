#pragma once

#include <QString>

#include <stdexcept>

namespace tessaly {

// A failed step on the vault folder: the message names the file and the
// system's reason, and is what callers log or list.
class VaultError : public std::runtime_error {
public:
    explicit VaultError(const QString &message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace tessaly
