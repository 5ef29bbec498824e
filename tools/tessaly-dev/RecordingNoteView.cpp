/*
 * Attaches the view to the keeper for exactly its own lifetime, so the keeper must outlive it.
 */
#include "RecordingNoteView.h"

#include "vault/VaultKeeper.h"

namespace tessaly {

RecordingNoteView::RecordingNoteView(VaultKeeper &keeper, std::optional<qint64> noteId)
    : m_keeper(keeper)
    , m_noteId(noteId)
{
    m_keeper.attach(this);
}

RecordingNoteView::~RecordingNoteView() { m_keeper.detach(this); }

} // namespace tessaly
