#pragma once

#include "rendered/RtfWriter.h"
#include "storage/Note.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

class EditorViewModel;
class NoteListViewModel;
class Pasteboard;
class RenderedViewModel;
class WindowContext;
class WindowDialogs;
class WindowFlash;

// What one main window does with the open note's text outside the vault:
// saving it to a file of the user's choice, importing a file as a note,
// printing, and the clipboard's copies and the export. Each flashes the
// window with its outcome where the user asked for it.
//
// The choosers, print dialog and clipboard are the window's (not owned);
// without them the actions that need them do nothing. Main thread only.
class NoteFileActions : public QObject {
    Q_OBJECT
public:
    NoteFileActions(WindowContext &context, NoteListViewModel &noteList, EditorViewModel &editor,
                    RenderedViewModel &rendered, WindowFlash &flash, QObject *parent = nullptr);

    void setDialogs(WindowDialogs *dialogs) { m_dialogs = dialogs; }
    void setPasteboard(Pasteboard *pasteboard, RtfWriter::Fonts richTextFonts)
    {
        m_pasteboard = pasteboard;
        m_richTextFonts = std::move(richTextFonts);
    }
    // Opens a note the import made.
    void setOpenNote(std::function<void(qint64)> open) { m_openNote = std::move(open); }

    // Save writes where the editor knows to (vault, remembered file) and
    // asks for a file only when it knows none; Save As always asks. The
    // chosen file gets the note's Markdown and is remembered for the
    // note's later saves.
    void saveNote();
    void saveNoteAs();
    // The browser row's Save: the note's stored text to a chosen file,
    // remembered for the note as Save's would be.
    void saveNoteToFile(const Note &note);
    // Asks for a file, imports it as a note and opens that note.
    void importFile();
    void printNote();

    // The note's markup as plain text; the rendered note in the format of
    // "copyFormat". The export sends the open note to the stored export
    // destination, or copies its Markdown and HTML page without one. Copy
    // and export flash the window and report to the shared ActionFeedback.
    void copySource();
    void copyRendered();
    void exportNote();

private:
    void saveToChosenFile(qint64 noteId);
    void saveToChosenFile(std::optional<qint64> noteId, const QString &text, const QString &title);

    WindowContext &m_context;
    NoteListViewModel &m_noteList;
    EditorViewModel &m_editor;
    RenderedViewModel &m_rendered;
    WindowFlash &m_flash;
    WindowDialogs *m_dialogs = nullptr;
    Pasteboard *m_pasteboard = nullptr;
    RtfWriter::Fonts m_richTextFonts;
    std::function<void(qint64)> m_openNote;
};

} // namespace tessaly
