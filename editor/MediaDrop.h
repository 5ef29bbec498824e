#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessaly {

// Media files dropped on the editor become media lines: each file is copied
// into the media storage and a line of the media prefix, a space and the
// copy's reference ("media/…") goes into the text.
class MediaDrop {
public:
    // The dropped URLs that are local files with a media extension (in lower
    // case), in their order.
    static QList<QUrl> mediaURLs(const QList<QUrl> &urls);

    // Copies each file with copyMedia into the media storage of `vaultURL`
    // (the data folder's when empty) and answers its line. A file that cannot
    // be copied is skipped, after `reportFailure` got "Image drop failed for
    // " + its file name + ": " + the reason.
    static QStringList copyIn(const QList<QUrl> &urls, const QString &mediaPrefix, const QUrl &vaultURL,
                              const std::function<void(const QString &)> &reportFailure);

    // What goes into `text` at `position`: the lines, each ending in a line
    // feed, after a line feed of their own when `position` is inside a line
    // (not at its start).
    static QString insertion(const QStringList &lines, const QString &text, qsizetype position);
};

} // namespace tessaly
