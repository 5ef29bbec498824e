/*
 * Words each failure kind for the caller. One function builds the text for both the exception base
 * and message(), so the two cannot drift apart.
 */
#include "URLActionError.h"

#include "platform/TextLimit.h"

namespace tessaly {

// The base keeps a UTF-8 copy, so what() works for handlers that know only std::exception.
// messageFor is static and can therefore run before the members are set.
URLActionError::URLActionError(Kind kind, const QString &parameter)
    : std::runtime_error(messageFor(kind, parameter).toStdString()), m_kind(kind), m_parameter(parameter)
{
}

QString URLActionError::message() const { return messageFor(m_kind, m_parameter); }

QString URLActionError::messageFor(Kind kind, const QString &parameter)
{
    switch (kind) {
    case Kind::missingParameter:
        return QStringLiteral("Missing required parameter: ") + parameter;
    case Kind::noDatabaseAvailable:
        return QStringLiteral("Database not available");
    case Kind::noteNotFound:
        return QStringLiteral("Note not found");
    case Kind::noNoteSpecified:
        return QStringLiteral("No note specified and no current note");
    case Kind::clipboardNotAllowed:
        return QStringLiteral("Clipboard access not allowed");
    case Kind::textTooLarge:
        return TextLimit::message(parameter);
    case Kind::severalNotes:
        return QStringLiteral("The link names more than one note");
    case Kind::notAllowed:
        return QStringLiteral("Action not allowed");
    }
    // Reached only by a value outside the enumeration, as each kind returns above.
    return {};
}

} // namespace tessaly
