#pragma once

#include "rendered/CachedQuote.h"
#include "rendered/RenderedSection.h"
#include "rendered/RtfWriter.h"

#include "TessalyCore/FindDirective.h"

#include <QList>
#include <QString>

namespace tessaly {

class ActionFeedback;
class Pasteboard;
class RenderedViewModel;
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

    // Sends the note to the destination stored under "exportDestination",
    // read afresh: the Markdown, adapted to the destination's flavour (and
    // its media links made relative for iA Writer with an external media
    // folder), goes to the folder, to Bear or to another application's URL
    // through DesktopServices::current(). Without a destination (absent,
    // empty or not a destination at all) the note is copied to the
    // clipboard. The Markdown must be rendered with the stored flavour and
    // media flag; the HTML is the bare fragment.
    static bool exportNoteToDestination(const QString &title, const QString &markdown, const QString &html,
                                        Pasteboard &pasteboard, const Settings &settings,
                                        ActionFeedback &feedback);

    // The open note of a rendered pane exported as the window's export
    // command and the pane's export button do: its Markdown rendered with the
    // stored destination's flavour and media flag, and its HTML fragment.
    static bool exportRenderedNote(const QString &title, const RenderedViewModel &rendered, Pasteboard &pasteboard,
                                   const Settings &settings, ActionFeedback &feedback);

private:
    static bool sendToDestination(const QString &title, const QString &markdown, const QString &html,
                                  Pasteboard &pasteboard, const Settings &settings, ActionFeedback &feedback);
};

} // namespace tessaly
