#pragma once

#include "vault/OpenNoteView.h"
#include "vault/VaultKeeper.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaly::test {

// A window's editor as the keeper reaches it, for the tests of the roads
// that add text to a note: it shows one note (or none), takes what is
// appended to it into its text as the editor would, and stores as told.
class ShowingNoteView final : public OpenNoteView {
public:
    ShowingNoteView(VaultKeeper &keeper, std::optional<qint64> noteId, QString text = {})
        : m_keeper(keeper)
        , id(noteId)
        , text(std::move(text))
    {
        m_keeper.attach(this);
    }
    ~ShowingNoteView() { m_keeper.detach(this); }
    ShowingNoteView(const ShowingNoteView &) = delete;
    ShowingNoteView &operator=(const ShowingNoteView &) = delete;

    std::optional<qint64> shownNoteId() const override { return id; }
    QString shownText() const override { return text; }
    void noteFileChanged() override {}
    void appendToShownNote(const QString &markup, bool) override
    {
        appended.push_back(markup);
        text = text.isEmpty() ? markup : text + QLatin1Char('\n') + markup;
    }
    // Appended as the view that stores it appended it.
    void takeAppendOfOtherView(const QString &markup, bool) override
    {
        appendedElsewhere.push_back(markup);
        text = text.isEmpty() ? markup : text + QLatin1Char('\n') + markup;
    }
    // As an editor does: the edit is this view's own, passed on to the
    // other views of the note.
    void prependToShownNote(const QString &markup) override
    {
        prepended.push_back(markup);
        const QString inserted = markup + QLatin1Char('\n');
        text.prepend(inserted);
        if (id)
            m_keeper.textEdited(this, *id, NoteEdit{0, 0, inserted, NoteEdit::Step::opens}, text);
    }
    void takeEditOfOtherView(const NoteEdit &edit, const QString &taken) override
    {
        edits.push_back(edit);
        text = taken;
    }
    void takeTextOfOtherView(const QString &taken) override
    {
        ++wholeTexts;
        text = taken;
    }
    void takeAnswerOfOtherView(const QString &taken) override
    {
        banner = false;
        text = taken;
    }
    void setStoresNote(bool stores) override { storing = stores; }
    void takeBannerOfOtherView() override { banner = true; }
    void stepShownNote(NoteEdit::Step step) override
    {
        steps.push_back(step);
        if (onStep)
            onStep(step);
    }
    bool storeShownNote() override
    {
        ++storeCalls;
        return stores;
    }
    void shownNoteTrashed(std::optional<qint64> next) override { id = next; }
    void vaultSettingsChanged() override {}

private:
    VaultKeeper &m_keeper;

public:
    std::optional<qint64> id;
    QString text;
    QStringList appended;
    // What another view appended and stores (takeAppendOfOtherView).
    QStringList appendedElsewhere;
    QStringList prepended;
    // The edits of other views taken, the texts taken whole, and whether
    // the banner is up.
    QList<NoteEdit> edits;
    // The undo and redo steps other views asked of this one.
    QList<NoteEdit::Step> steps;
    // What the view does when asked for a step; nothing when unset.
    std::function<void(NoteEdit::Step)> onStep;
    int wholeTexts = 0;
    bool banner = false;
    // Whether the open note has this view store the note.
    bool storing = false;
    // What storeShownNote answers.
    bool stores = true;
    int storeCalls = 0;
};

} // namespace tessaly::test
