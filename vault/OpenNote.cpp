#include "OpenNote.h"

#include "OpenNoteView.h"

#include "platform/Logging.h"

#include <algorithm>
#include <utility>

namespace tessaly {

OpenNote::OpenNote(qint64 noteId, OpenNoteView &first)
    : m_noteId(noteId)
    , m_views{&first}
    , m_text(first.shownText())
{
}

void OpenNote::join(OpenNoteView &view)
{
    if (!m_views.contains(&view))
        m_views.append(&view);
}

void OpenNote::leave(OpenNoteView &view) { m_views.removeAll(&view); }

void OpenNote::catchUp(OpenNoteView &view)
{
    const auto other = std::find_if(m_views.cbegin(), m_views.cend(), [&view](const OpenNoteView *shown) {
        return shown != &view;
    });
    if (other == m_views.cend()) {
        m_text = view.shownText();
        return;
    }
    // What the other views show now, not the text last passed on here: a
    // view's editor may have taken a text of the note as a load (the row
    // another road stored, a note shown anew), which it tells no one.
    m_text = (*other)->shownText();
    const bool relaying = std::exchange(m_relaying, true);
    if (view.shownText() != m_text)
        view.takeTextOfOtherView(m_text);
    if (m_bannerRaised)
        view.takeBannerOfOtherView();
    m_relaying = relaying;
}

void OpenNote::edited(OpenNoteView &from, const NoteEdit &edit, const QString &text)
{
    // A view taking a change from here changes its text too; that change
    // goes nowhere further.
    if (m_relaying)
        return;
    if (m_stepping && (edit.step == NoteEdit::Step::undo || edit.step == NoteEdit::Step::redo))
        m_stepTaken = true;
    // The only view: nothing to pass on, and no comparing of a long text
    // at every key.
    if (m_views.size() == 1) {
        m_text = text;
        return;
    }
    const QString before = std::exchange(m_text, text);
    const bool fits = edit.leads(before, text);
    if (!fits) {
        // Nothing new: a view took the note's text as its own (joining it).
        if (before == text)
            return;
        qCWarning(log::vault, "A view of note %lld went its own way; the others take its text whole",
                  qlonglong(m_noteId));
    }
    m_relaying = true;
    for (OpenNoteView *view : std::as_const(m_views)) {
        if (view == &from)
            continue;
        if (fits)
            view->takeEditOfOtherView(edit, text);
        else
            view->takeTextOfOtherView(text);
    }
    m_relaying = false;
}

void OpenNote::bannerRaised(OpenNoteView &from)
{
    // Passed on each time: a view may have lowered its banner without an
    // answer (a note loaded anew), and raises it again here.
    if (m_relaying)
        return;
    m_bannerRaised = true;
    m_relaying = true;
    for (OpenNoteView *view : std::as_const(m_views)) {
        if (view != &from)
            view->takeBannerOfOtherView();
    }
    m_relaying = false;
}

void OpenNote::bannerLowered(OpenNoteView &)
{
    // Nothing to pass on: a view coming to the note raises no banner for it.
    if (!m_relaying)
        m_bannerRaised = false;
}

void OpenNote::externalChangeAnswered(OpenNoteView &from, const QString &fileText)
{
    if (m_relaying)
        return;
    m_bannerRaised = false;
    m_text = fileText;
    m_relaying = true;
    for (OpenNoteView *view : std::as_const(m_views)) {
        if (view != &from)
            view->takeAnswerOfOtherView(fileText);
    }
    m_relaying = false;
}

void OpenNote::rowTaken(const QString &text)
{
    if (m_relaying)
        return;
    m_text = text;
    m_relaying = true;
    for (OpenNoteView *view : std::as_const(m_views)) {
        if (view->shownText() != text)
            view->takeTextOfOtherView(text);
    }
    m_relaying = false;
}

void OpenNote::step(NoteEdit::Step step)
{
    // The views asked find no step themselves and ask here again: no further.
    if (m_stepping)
        return;
    m_stepping = true;
    m_stepTaken = false;
    const QList<OpenNoteView *> views = m_views;
    for (OpenNoteView *view : views) {
        view->stepShownNote(step);
        if (m_stepTaken)
            break;
    }
    m_stepping = false;
}

bool OpenNote::append(const QString &markup)
{
    if (m_views.isEmpty())
        return false;
    OpenNoteView *storing = m_views.first();
    const bool relaying = std::exchange(m_relaying, true);
    storing->appendToShownNote(markup);
    for (OpenNoteView *view : std::as_const(m_views)) {
        if (view != storing)
            view->takeAppendOfOtherView(markup);
    }
    m_relaying = relaying;
    m_text = storing->shownText();
    // Stored now, so that whoever sent the text hears of success only once
    // the row holds it.
    return storing->storeShownNote();
}

bool OpenNote::prepend(const QString &markup)
{
    if (m_views.isEmpty())
        return false;
    OpenNoteView *editing = m_views.first();
    editing->prependToShownNote(markup);
    // Stored now, as an append is.
    return editing->storeShownNote();
}

} // namespace tessaly
