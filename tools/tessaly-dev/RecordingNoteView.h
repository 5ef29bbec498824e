#pragma once

#include "vault/OpenNoteView.h"

#include <QString>

#include <optional>

namespace tessaly {

class VaultKeeper;

// A stand-in for a window's editor showing one note, for the commands that
// play "a window has this note open": it takes what the keeper appends to
// the note and remembers it, storing nothing itself. Attached to the keeper
// while it lives.
class RecordingNoteView final : public OpenNoteView {
public:
    RecordingNoteView(VaultKeeper &keeper, std::optional<qint64> noteId);
    ~RecordingNoteView();
    RecordingNoteView(const RecordingNoteView &) = delete;
    RecordingNoteView &operator=(const RecordingNoteView &) = delete;

    void show(std::optional<qint64> noteId) { m_noteId = noteId; }
    // The markup last appended or prepended, if any, until clear().
    const std::optional<QString> &appended() const { return m_appended; }
    void clear() { m_appended.reset(); }

    std::optional<qint64> shownNoteId() const override { return m_noteId; }
    QString shownText() const override { return {}; }
    void noteFileChanged() override {}
    void appendToShownNote(const QString &markup, bool) override { m_appended = markup; }
    void takeAppendOfOtherView(const QString &markup, bool) override { m_appended = markup; }
    void prependToShownNote(const QString &markup) override { m_appended = markup; }
    void takeEditOfOtherView(const NoteEdit &, const QString &) override {}
    void takeTextOfOtherView(const QString &) override {}
    void setStoresNote(bool) override {}
    void stepShownNote(NoteEdit::Step) override {}
    void takeAnswerOfOtherView(const QString &) override {}
    void takeBannerOfOtherView() override {}
    bool storeShownNote() override { return true; }
    void shownNoteTrashed(std::optional<qint64>) override { m_noteId.reset(); }
    void vaultSettingsChanged() override {}

private:
    VaultKeeper &m_keeper;
    std::optional<qint64> m_noteId;
    std::optional<QString> m_appended;
};

} // namespace tessaly
