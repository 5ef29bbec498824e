#pragma once

#include "BearExportStep.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tessaly {

class DesktopServices;

// Sends a note whose Markdown links local images to Bear as a chain of URL
// calls: a create call, then, each time Bear answers through this program's
// "bear-export-step" action, one add-text or add-file call that appends the
// next piece to the note Bear created. The last call asks for no answer, so
// a finished chain ends by its time-out.
//
// Each chain gets a fresh random token in its callback URL; answers that do
// not carry it, or arrive while no chain runs, are ignored, so that no
// other program can steer a note's text and files into a Bear note of its
// choosing. Only regular files inside the program's media folders, with a
// media extension, are ever attached.
//
// Main thread only.
class BearExportManager : public QObject {
    Q_OBJECT
public:
    using QueryItems = QList<QPair<QString, QString>>;

    static constexpr std::chrono::milliseconds defaultAnswerTimeout{10000};
    // The largest file the export service attaches (3 MiB).
    static constexpr qint64 maxExportFileSize = 3145728;

    // The one manager of the process, made on first use.
    static BearExportManager &shared();

    // Opens through `opener`, or through DesktopServices::current() when
    // null; waits `answerTimeout` for each answer.
    explicit BearExportManager(DesktopServices *opener = nullptr,
                               std::chrono::milliseconds answerTimeout = defaultAnswerTimeout,
                               QObject *parent = nullptr);

    struct Split {
        bool linksLocalImages = false;
        QList<BearExportStep> steps;
    };
    // Splits the Markdown at its image links to "file:///" targets: text
    // pieces (newlines trimmed at both ends, empty pieces dropped) and the
    // linked files. A link is dropped, leaving nothing in its place, when its
    // target is no URL, when the file is not found, when its real path is not
    // a regular file with a media extension inside one of `mediaFolders`, or
    // when it is larger than `maxFileSize` bytes. A file step names the real
    // path (links and ".." resolved) and the link's file name.
    static Split buildSteps(const QString &markdown, qint64 maxFileSize, const QStringList &mediaFolders);
    // The media folders of the program in use: the internal one, the
    // "media" folder of the external media folder and of the vault when
    // there are any, as canonical paths.
    static QStringList mediaFolders(const QUrl &externalMediaFolder, const QUrl &vaultFolder);
    static QStringList activeMediaFolders();

    // Starts a chain (dropping any running one): true when the create URL
    // was handed to the system.
    bool startExport(const QString &title, const QList<BearExportStep> &steps, const std::optional<QString> &tags);
    // One answer from Bear: the answer's "identifier" and "token" parameters,
    // each empty when absent.
    void handleCallback(const QString &identifier, const QString &token);

    // A URL to Bear: scheme "bear", host "x-callback-url", the path and the
    // encoded items, and with `includeCallback` this chain's callback as
    // "x-success". None when the parts form no URL.
    std::optional<QUrl> bearURL(const QString &path, const QueryItems &items, bool includeCallback) const;
    // Ends the chain; the generation keeps its value.
    void reset();

    bool isRunning() const { return !m_token.isEmpty(); }
    const QList<BearExportStep> &pendingSteps() const { return m_pendingSteps; }
    const std::optional<QString> &bearNoteId() const { return m_bearNoteId; }
    qint64 exportGeneration() const { return m_exportGeneration; }
    // The running chain's token; empty while idle.
    const QString &token() const { return m_token; }
    // The callback URL of the running chain, before it is encoded.
    QString callbackURL() const;

private:
    void sendNextStep();
    void scheduleTimeout(qint64 generation);
    void openStepURL(const QUrl &url, qint64 generation);
    bool open(const QUrl &url);

    DesktopServices *m_opener;
    QList<BearExportStep> m_pendingSteps;
    std::optional<QString> m_bearNoteId;
    qint64 m_exportGeneration = 0;
    QString m_token;
    QTimer m_timeout;
    qint64 m_timeoutGeneration = 0;
};

} // namespace tessaly
