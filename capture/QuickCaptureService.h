#pragma once

#include "TessalyCore/ItemType.h"
#include "TessalyCore/PrefixMapping.h"

#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;
class Settings;
class VaultKeeper;

// The state that quick capture shares with the main windows: the title of
// the note a window showed last, the user's prefix mapping, the note that
// captures go to, the panel's typed text and a count of successful captures
// (the panel's only sign of success).
//
// Captured markup goes to the target note through the keeper of the notes'
// files (VaultKeeper::append): a window showing the note takes it as its own
// edit, else the note's row and file take it; no capture waits for a window.
// A capture succeeds once the row holds it or a window showing the note took
// it; a failure is logged and not counted, and the panel keeps its text.
// A note in the trash takes no captures. Markup over the text limit
// (TextLimit), or that would take the target note over it, is refused:
// logged "Capture refused: Text longer than 100,000 lines" and nothing
// stored.
//
// One instance serves the whole process (shared()); the main window that
// ran its set-up last feeds it. Every setter signals only a real change: the
// mapping is compared by its text form, optionals by presence and value.
// The target note is also kept in the setting "quickCaptureTargetNoteId"
// (removed while there is none), written at every assignment.
//
// A capture whose markup takes time to make (a dropped picture, decoded and
// stored off the window's thread) holds its place: holdPlace() takes the
// target note and the place in line at once, and the captures made after it
// wait behind it, so that every capture lands in the note that was the
// target when the user made it, in the order the user made them, whatever
// the target is or whether the panel is shown when the markup is ready.
// Each place in line goes through these states:
//
//   state    | event                         | next
//   ---------+-------------------------------+-------------------------------
//   (none)   | holdPlace()                   | waiting
//   (none)   | a capture while places wait   | ready (its markup)
//   (none)   | a capture, no place waits     | routed at once
//   waiting  | fillPlace(markup)             | ready
//   waiting  | abandonPlace(why)             | gone: captureRefused(why)
//   ready    | every place before it is gone | routed, then gone; a typed
//            |                               | text that fails is given
//            |                               | back to the input
//
// A capture that waits behind a place counts as taken (its call returns
// true): the panel clears its input, and gets the text back should it fail.
//
// Main thread only.
class QuickCaptureService : public QObject {
    Q_OBJECT
public:
    static inline const QString targetSettingsKey = QStringLiteral("quickCaptureTargetNoteId");

    // The one service, over Settings::shared() and AppDatabase::shared(),
    // created on first use.
    static QuickCaptureService &shared();

    // Takes the stored target note when it is a positive id (storing it
    // again) and, given a database, that note's title, trashed notes
    // included; a read error or a missing note leaves the title empty.
    explicit QuickCaptureService(Settings &settings, AppDatabase *database = nullptr, QObject *parent = nullptr);

    const QString &currentNoteTitle() const { return m_currentNoteTitle; }
    void setCurrentNoteTitle(const QString &title);

    const PrefixMapping &prefixMapping() const { return m_prefixMapping; }
    void setPrefixMapping(const PrefixMapping &mapping);

    std::optional<qint64> targetNoteId() const { return m_targetNoteId; }
    void setTargetNoteId(std::optional<qint64> id);

    const QString &inputText() const { return m_inputText; }
    void setInputText(const QString &text);

    qint64 dropSuccessCount() const { return m_dropSuccessCount; }

    // Routes finished markup; empty markup does nothing.
    bool capture(const QString &markup);
    // The text wrapped with the type's prefix in the service's mapping (empty
    // when it has none); empty text does nothing.
    bool captureTyped(const QString &text, ItemType type);
    // The text wrapped with the given prefix; empty text does nothing.
    bool captureWithPrefix(const QString &text, const QString &prefix);
    // A media line for a reference such as "media/<file>".
    bool captureMedia(const QString &path);
    // That media line's markup.
    QString mediaLine(const QString &path) const;

    // Capture the typed text, trimmed: as it is without a type, else wrapped
    // with the type's (or the given) prefix. Blank input does nothing. The
    // input is cleared only when the capture went through, so that nothing
    // typed is dropped silently.
    bool submitInput(std::optional<ItemType> type = std::nullopt);
    bool submitInputWithPrefix(const QString &prefix);

    // A place in line for a capture whose markup is still being made, in the
    // target note now; nullopt without a target note. The place is kept
    // until fillPlace() or abandonPlace() is called with it.
    std::optional<quint64> holdPlace();
    // The markup for the place: it is routed once the places before it are.
    void fillPlace(quint64 place, const QString &markup);
    // The place gives nothing; `why` is told through captureRefused().
    void abandonPlace(quint64 place, const QString &why);
    // How many places are waiting for their markup.
    int waitingPlaces() const;

Q_SIGNALS:
    void currentNoteTitleChanged(const QString &title);
    void prefixMappingChanged();
    void targetNoteIdChanged();
    void inputTextChanged(const QString &text);
    void dropSuccessCountChanged(qint64 count);
    // Each capture that went through, with its markup, by either road.
    void markupCaptured(const QString &markup);
    // A place held for a capture was abandoned: why, in a sentence.
    void captureRefused(const QString &why);
    void waitingPlacesChanged(int count);

private:
    struct Place {
        quint64 serial = 0;
        qint64 noteId = 0;
        bool ready = false;
        QString markup;
        // The typed text the capture came from, given back if it fails.
        QString typed;
    };

    bool route(const QString &markup, const QString &typed = {});
    bool routeNow(qint64 id, const QString &markup);
    void routeReadyPlaces();
    void giveBack(const QString &typed);
    void countSuccess(const QString &markup);

    Settings &m_settings;
    AppDatabase *m_database;
    // Held for the life of the service, so that the vault in use outlives
    // the last window while the program stays in the tray.
    std::shared_ptr<VaultKeeper> m_keeper;
    QString m_currentNoteTitle;
    PrefixMapping m_prefixMapping = PrefixMapping::defaults();
    std::optional<qint64> m_targetNoteId;
    QString m_inputText;
    qint64 m_dropSuccessCount = 0;
    std::deque<Place> m_places;
    quint64 m_lastSerial = 0;
    bool m_routing = false;
};

} // namespace tessaly
