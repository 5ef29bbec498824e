#include "OpenNote.h"

#include "OpenNoteView.h"

#include "platform/Logging.h"

#include <algorithm>
#include <utility>

namespace tessaly {

OpenNote::OpenNote(qint64 noteId, OpenNoteView &first)
    : m_noteId(noteId)
    , m_views{&first}
    , m_storing(&first)
    , m_text(first.shownText())
{
    first.setStoresNote(true);
}

void OpenNote::join(OpenNoteView &view)
{
    if (m_views.contains(&view))
        return;
    m_views.append(&view);
    view.setStoresNote(false);
}

void OpenNote::leave(OpenNoteView &view)
{
    m_views.removeAll(&view);
    if (m_storing != &view)
        return;
    // The leaving view flushed what it had typed; a remaining view stores
    // from now on (and stores the text it shows when it knows of no store
    // of it).
    m_storing = m_views.isEmpty() ? nullptr : m_views.first();
    if (m_storing)
        m_storing->setStoresNote(true);
}

void OpenNote::takeRole(OpenNoteView &view)
{
    if (m_storing == &view || !m_views.contains(&view))
        return;
    // The view that stored drops its delayed store and write first: the new
    // storing view's store lands after whatever that one has in flight.
    OpenNoteView *before = std::exchange(m_storing, &view);
    if (before)
        before->setStoresNote(false);
    view.setStoresNote(true);
}

void OpenNote::catchUp(OpenNoteView &view)
{
    const auto other = std::find_if(m_views.cbegin(), m_views.cend(), [&view](const OpenNoteView *shown) {
        return shown != &view;
    });
    const bool relaying = std::exchange(m_relaying, true);
    if (other == m_views.cend()) {
        m_text = view.shownText();
    } else {
        // What the other views show now (the storing view's text, which
        // the others follow), not the text last passed on here: the
        // storing view may have taken a text of the note as a load (a note
        // shown anew), which it tells no one.
        m_text = (m_storing && m_storing != &view ? m_storing : *other)->shownText();
        if (view.shownText() != m_text)
            view.takeTextOfOtherView(m_text);
    }
    // The note's banner, also for the only view showing the note again:
    // the file's question is the note's, not a view's, and stays asked
    // until someone answers it.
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
    m_measuredText.clear();
    // The only view: nothing to pass on, and no comparing of a long text
    // at every key.
    if (m_views.size() == 1) {
        m_text = text;
        return;
    }
    const QString before = std::exchange(m_text, text);
    const bool fits = edit.leads(before, text);
    // Nothing new: a view took the note's text as its own (joining it).
    if (!fits && before == text)
        return;
    // The view that changed the text stores it from now on.
    takeRole(from);
    if (!fits) {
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
    m_measuredText.clear();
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
    m_measuredText.clear();
    m_relaying = true;
    for (OpenNoteView *view : std::as_const(m_views)) {
        if (view != m_storing && view->shownText() != text)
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

namespace {

// Whether the two are one text in memory: while one of them is held, its
// characters cannot change (a change to a shared text copies it first).
bool sameCharacters(const QString &one, const QString &other)
{
    return !one.isNull() && one.constData() == other.constData() && one.size() == other.size();
}

} // namespace

NoteTextStore OpenNote::append(const QString &markup, const std::optional<Measured> &measured)
{
    if (!m_storing)
        return NoteTextStore::done(false);
    OpenNoteView *storing = m_storing;
    const bool typed = lastLineTyped();
    // The storing view appends to the text the caller measured, with the
    // same lines as the caller's (the insertion depends on the text, the
    // markup and `typed` only).
    const bool keepsMeasure = measured && sameCharacters(storing->shownText(), measured->basis);
    m_measuredText.clear();
    const bool relaying = std::exchange(m_relaying, true);
    storing->appendToShownNote(markup, typed);
    for (OpenNoteView *view : std::as_const(m_views)) {
        if (view != storing)
            view->takeAppendOfOtherView(markup, typed);
    }
    m_relaying = relaying;
    m_text = storing->shownText();
    if (keepsMeasure && m_text.size() == measured->length) {
        m_measuredText = m_text;
        m_measure = measured->after;
    }
    // Asked for now, so that whoever sent the text hears of success only
    // once the row holds it; its items and file follow as typing's do.
    return storing->askTextStore();
}

TextLimit::Measure OpenNote::measure(const QString &shown) const
{
    if (sameCharacters(shown, m_measuredText))
        return m_measure;
    return TextLimit::Measure::of(shown);
}

bool OpenNote::lastLineTyped() const
{
    return std::any_of(m_views.cbegin(), m_views.cend(),
                       [](const OpenNoteView *view) { return view->typesOnEmptyLastLine(); });
}

NoteTextStore OpenNote::prepend(const QString &markup)
{
    if (!m_storing)
        return NoteTextStore::done(false);
    // The storing view's own edit, which the others take as any edit.
    OpenNoteView *storing = m_storing;
    storing->prependToShownNote(markup);
    // Asked for now, as an append's is.
    return storing->askTextStore();
}

} // namespace tessaly
