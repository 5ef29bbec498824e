/*
 * Moves note text out to files, the printer and the clipboard, and brings files in as notes. Saves
 * that need a file to be chosen meet in the three-argument saveToChosenFile(); its callers differ
 * only in where the text comes from, the rendered view for the open note or the stored text for a
 * given one. Choosers answer through callbacks, so the text and note id are fixed before the
 * chooser opens, and the callback reads nothing back from the editor.
 */
#include "NoteFileActions.h"

#include "WindowDialogs.h"
#include "WindowFlash.h"

#include "browser/NoteListViewModel.h"
#include "editor/EditorViewModel.h"
#include "export/ActionFeedback.h"
#include "export/ExportService.h"
#include "export/NoteExport.h"
#include "platform/Logging.h"
#include "platform/Pasteboard.h"
#include "rendered/MarkdownFlavor.h"
#include "rendered/RenderedViewModel.h"
#include "vault/WindowContext.h"

#include <QPointer>

namespace tessaly {

NoteFileActions::NoteFileActions(WindowContext &context, NoteListViewModel &noteList, EditorViewModel &editor,
                                 RenderedViewModel &rendered, WindowFlash &flash, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_noteList(noteList)
    , m_editor(editor)
    , m_rendered(rendered)
    , m_flash(flash)
{
}

// Files -----------------------------------------------------------------

void NoteFileActions::saveNote()
{
    // The optional carries two answers. A value is the outcome of a write that was tried, so a
    // false is flashed as it is and does not lead to the chooser. Only an empty result goes on to
    // ask for a file, and then only when the editor has a note id.
    const std::optional<bool> saved = m_editor.save();
    if (saved) {
        m_flash.flash(*saved);
        return;
    }
    if (const std::optional<qint64> id = m_editor.noteId())
        saveToChosenFile(*id);
}

void NoteFileActions::saveNoteAs()
{
    if (const std::optional<qint64> id = m_editor.noteId())
        saveToChosenFile(*id);
}

void NoteFileActions::saveToChosenFile(qint64 noteId)
{
    // The text and title of the moment the user asked, whatever happens
    // while the chooser is up.
    saveToChosenFile(noteId, m_rendered.renderedMarkdown(MarkdownFlavor{}, true), m_editor.noteTitle());
}

void NoteFileActions::saveNoteToFile(const Note &note)
{
    // The stored text as it is. A note whose text cannot be read saves
    // nothing: an empty file would stand for it and be remembered as its
    // file.
    const std::optional<QString> text = note.id ? m_noteList.fetchRawText(*note.id) : std::nullopt;
    // A note without an id ends here too. The test is on the optional and not on the string, so a
    // note whose stored text is really empty still passes and can be saved.
    if (!text) {
        qCWarning(log::contentView, "Save to file failed: the text of \"%s\" could not be read",
                  qUtf8Printable(note.title));
        return;
    }
    saveToChosenFile(note.id, *text, note.title);
}

void NoteFileActions::saveToChosenFile(std::optional<qint64> noteId, const QString &text, const QString &title)
{
    if (!m_dialogs)
        return;
    // The chooser may answer after this object is gone; the QPointer is null by then and the
    // callback returns. The text is captured by value because the parameter is a reference that
    // need not outlive this call.
    QPointer<NoteFileActions> self(this);
    m_dialogs->chooseSaveFile(ExportService::suggestedFileName(title),
                              [self, text, noteId](std::optional<QString> path) {
                                  if (!self || !path)
                                      return;
                                  const std::optional<QUrl> written = ExportService::saveToFile(text, *path);
                                  // The path is remembered only after the file has been written,
                                  // and only for a note with an id to remember it under.
                                  if (!written || !noteId)
                                      return;
                                  EditorViewModel::recordExportPath(self->m_context.settings(), *noteId, *written);
                                  self->m_flash.flash(true);
                              });
}

void NoteFileActions::importFile()
{
    if (!m_dialogs)
        return;
    QPointer<NoteFileActions> self(this);
    m_dialogs->chooseImportFile([self](std::optional<QString> path) {
        if (!self || !path)
            return;
        const auto imported = ExportService::importNote(*path, self->m_context.database());
        // The import has already happened at this point. Without an id or a callback from
        // setOpenNote() the note is just not opened.
        if (imported && imported->note.id && self->m_openNote)
            self->m_openNote(*imported->note.id);
    });
}

void NoteFileActions::printNote()
{
    if (m_dialogs)
        m_dialogs->print(m_rendered.renderedHTML(), m_editor.noteTitle());
}

// Clipboard -------------------------------------------------------------

void NoteFileActions::copySource()
{
    if (!m_pasteboard)
        return;
    m_pasteboard->clearContents();
    m_pasteboard->setString(m_editor.text());
}

void NoteFileActions::copyRendered()
{
    if (!m_pasteboard)
        return;
    // Stock values are copied at the window's current quotes.
    m_flash.flash(NoteExport::copyNoteInPreferredFormat(
        m_rendered.sections(), m_rendered.findDirectives(), m_rendered.stockQuotes(), *m_pasteboard,
        m_richTextFonts, m_context.settings(), ActionFeedback::shared()));
}

void NoteFileActions::exportNote()
{
    if (!m_pasteboard)
        return;
    m_flash.flash(NoteExport::exportRenderedNote(m_editor.noteTitle(), m_rendered, *m_pasteboard, m_context.settings(),
                                                 ActionFeedback::shared()));
}

} // namespace tessaly

#include "moc_NoteFileActions.cpp"
