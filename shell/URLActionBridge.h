#pragma once

#include "export/URLActionDelegate.h"

#include <functional>

namespace tessaly {

// A main window's answer object for the URL action handler: each question is
// answered by a handler the window fills in at its set-up. A handler that is
// not set answers nothing (no note, no export, empty text).
class URLActionBridge : public URLActionDelegate {
    Q_OBJECT
public:
    using CurrentNoteIdHandler = std::function<std::optional<qint64>()>;
    using ExportCurrentNoteHandler = std::function<void(const std::optional<QString> &destination)>;
    using RenderedTextHandler = std::function<QString()>;

    using URLActionDelegate::URLActionDelegate;

    CurrentNoteIdHandler currentNoteIdHandler;
    ExportCurrentNoteHandler exportCurrentNoteHandler;
    RenderedTextHandler renderedMarkdownHandler;
    RenderedTextHandler renderedHTMLHandler;

    std::optional<qint64> currentNoteId() const override;
    void exportCurrentNote(const std::optional<QString> &destination) override;
    QString renderedMarkdown() const override;
    QString renderedHTML() const override;
};

} // namespace tessaly
