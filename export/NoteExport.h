#pragma once

#include "items/CachedQuote.h"
#include "rendered/RenderedSection.h"
#include "rendered/RtfWriter.h"

#include "TessalyCore/FindDirective.h"

#include <QList>
#include <QString>

namespace tessaly {

class ActionFeedback;
class Pasteboard;
class Settings;

// Copies and exports of the whole open note, each reported to an
// ActionFeedback for the flash.
class NoteExport {
public:
    NoteExport() = delete;

    // The note rendered in the user's "copyFormat" (Markdown when absent or
    // unknown) on the clipboard. Always true.
    static bool copyNoteInPreferredFormat(const QList<RenderedSection> &sections,
                                          const QList<FindDirective> &findDirectives, const QuoteTable &quotes,
                                          Pasteboard &pasteboard, const RtfWriter::Fonts &fonts,
                                          const Settings &settings, ActionFeedback &feedback);

    // The Markdown as text and a complete HTML page (titled) on the
    // clipboard; true when both went on.
    static bool copyNoteToClipboard(const QString &markdown, const QString &html, const QString &title,
                                    Pasteboard &pasteboard, ActionFeedback &feedback);

    // Sends the note to the destination stored under "exportDestination";
    // without one (absent, empty or not a destination at all) the note is
    // copied to the clipboard. Destinations elsewhere cannot be reached
    // yet: they give false.
    static bool exportNoteToDestination(const QString &title, const QString &markdown, const QString &html,
                                        Pasteboard &pasteboard, const Settings &settings,
                                        ActionFeedback &feedback);
};

} // namespace tessaly
