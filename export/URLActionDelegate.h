#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tessaly {

// What the URL action handler asks of the main window it talks to: the note
// selected there, an export of the open note, and the open note's rendered
// Markdown and HTML. The window's answer object implements it; the handler
// holds it weakly, so a closed window simply stops answering.
class URLActionDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window's selected note; none when it has none or cannot tell.
    virtual std::optional<qint64> currentNoteId() const = 0;
    // Exports the window's open note; the destination the URL named is
    // passed on for whoever needs it.
    virtual void exportCurrentNote(const std::optional<QString> &destination) = 0;
    // Empty when the window cannot render.
    virtual QString renderedMarkdown() const = 0;
    virtual QString renderedHTML() const = 0;
};

} // namespace tessaly
