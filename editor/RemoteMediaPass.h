#pragma once

#include "media/RemoteImageDownload.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>


namespace tessaly {

// One run of the editor's remote media pass over a note's text: each line
// made of the media prefix, one space and an http or https address (after
// trimming spaces and tabs) is downloaded into the media folder, one line at
// a time in line order, and a replacement is recorded for every download
// that succeeded. The pass never touches the text itself: its owner applies
// the replacements (apply()) to the text as it is when the pass ends.
//
// A replacement remembers the note, the line and the address it was found
// with, and apply() rewrites a line only while that same note is open and the
// line still holds that address: lines inserted or removed above it, another
// note opened meanwhile, or the line edited, drop the replacement instead of
// giving some other line a file downloaded for another address.
//
// Failures are logged (category EditorViewModel) and leave the line alone:
// "Image download failed for ADDRESS: REASON" for a download, and one info
// line for a media line whose address is not fetched (odd spacing, another
// scheme, an address that does not parse). Nothing is reported to the window:
// the line simply stays remote and the next pass tries again.
//
// Main thread only; never blocks it. finished() is emitted exactly once, after
// start() has returned or from inside cancel(). Since a cancelled pass ends
// inside cancel(), two passes of one owner never overlap, and no address is
// ever in flight twice for the same editor.
class RemoteMediaPass : public QObject {
    Q_OBJECT
public:
    struct Replacement {
        qint64 noteId = 0;
        int line = 0;
        QString address;
        QString reference; // "media/" and the stored file name
    };

    // The address of a remote media line: everything after `prefixWithSpace`
    // on the line trimmed of spaces and tabs, when it starts with "http://" or
    // "https://" and parses as a URL. When the line is a media line whose
    // address is refused, `rejection` (if given) receives why; it stays empty
    // for lines that are not remote media lines at all.
    static std::optional<QString> remoteAddress(QStringView line, const QString &prefixWithSpace,
                                                QString *rejection = nullptr);

    // `text` with each replacement of note `noteId` whose line still holds its
    // address (under `prefixWithSpace`, the media prefix now) replaced whole,
    // indentation included, by that prefix and the reference.
    static QString apply(const QString &text, qint64 noteId, const QList<Replacement> &replacements,
                         const QString &prefixWithSpace);

    RemoteMediaPass(qint64 noteId, const QString &text, const QString &prefixWithSpace, const QUrl &vaultURL,
                    RemoteImageDownload::Limits limits, QObject *parent = nullptr);
    // Aborts a download in flight without reporting anything.
    ~RemoteMediaPass() override;

    void start();
    // The download in flight fails ("Download cancelled") and so does every
    // later one, each logged; finished() is emitted before this returns.
    // Nothing happens once the pass has finished.
    void cancel();

    bool isFinished() const { return m_finished; }
    const QList<Replacement> &replacements() const { return m_replacements; }

Q_SIGNALS:
    // An address is being downloaded; downloadEnded follows, whatever the
    // outcome, before the next line is looked at.
    void downloadStarted(const QString &address);
    void downloadEnded(const QString &address);
    void finished();

private:
    // Looks at the lines from the next one on, until a download starts or
    // the lines run out.
    void next();
    void endDownload(const QString &address);
    // Aborts the download in flight, closing its connection, and deletes it
    // now rather than from the event loop.
    void abortDownload();

    qint64 m_noteId;
    QStringList m_lines;
    QString m_prefixWithSpace;
    QUrl m_vaultURL;
    RemoteImageDownload::Limits m_limits;
    QPointer<RemoteImageDownload> m_download;
    QList<Replacement> m_replacements;
    int m_nextLine = 0;
    bool m_cancelled = false;
    bool m_finished = false;
};

} // namespace tessaly
