/*
 * Carries the message as UTF-8 in what(), which message() decodes back.
 */
#include "VaultError.h"

namespace tessaly {

VaultError::VaultError(const QString &message) : std::runtime_error(message.toStdString()) {}

} // namespace tessaly
