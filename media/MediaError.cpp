/*
 * Passes the text to the base class as UTF-8, the encoding message() decodes.
 */
#include "MediaError.h"

namespace tessaly {

MediaError::MediaError(const QString &message) : std::runtime_error(message.toStdString()) {}

} // namespace tessaly
