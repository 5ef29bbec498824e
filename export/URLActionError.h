#pragma once

#include <QString>

#include <stdexcept>

namespace tessaly {

// The failures the URL actions report to their caller in words; every other
// failure reaches the caller as "Internal error".
class URLActionError : public std::runtime_error {
public:
    enum class Kind {
        missingParameter,
        noDatabaseAvailable,
        noteNotFound,
        noNoteSpecified,
        clipboardNotAllowed,
        textTooLarge,
        severalNotes,
        notAllowed
    };

    // `parameter`: the parameter's name for missingParameter, the text
    // limit's reason for textTooLarge.
    explicit URLActionError(Kind kind, const QString &parameter = {});

    Kind kind() const { return m_kind; }
    // "Missing required parameter: <name>", "Database not available", "Note
    // not found", "No note specified and no current note", "Clipboard access
    // not allowed", "Text longer than 100,000 lines", "The link names more
    // than one note", "Action not allowed".
    QString message() const;

private:
    static QString messageFor(Kind kind, const QString &parameter);

    Kind m_kind;
    QString m_parameter;
};

} // namespace tessaly
