/*
 * Passes each question on to the std::function the window stored for it, testing it first because
 * calling an empty std::function throws std::bad_function_call.
 */
#include "URLActionBridge.h"

namespace tessaly {

std::optional<qint64> URLActionBridge::currentNoteId() const
{
    return currentNoteIdHandler ? currentNoteIdHandler() : std::nullopt;
}

void URLActionBridge::exportCurrentNote(const std::optional<QString> &destination)
{
    if (exportCurrentNoteHandler)
        exportCurrentNoteHandler(destination);
}

QString URLActionBridge::renderedMarkdown() const
{
    return renderedMarkdownHandler ? renderedMarkdownHandler() : QString();
}

QString URLActionBridge::renderedHTML() const { return renderedHTMLHandler ? renderedHTMLHandler() : QString(); }

} // namespace tessaly

#include "moc_URLActionBridge.cpp"
