#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaly {

class Settings;

// A folder the user chose, kept across launches as its canonical absolute
// path (UTF-8 bytes) under one settings key. This stands in for a sandbox
// bookmark: the reference is "stale" when the stored path is no longer the
// folder's canonical path (a symbolic link or "." on the way was changed),
// and "access" means the folder exists and can be read and written.
class FolderBookmark {
public:
    struct Resolved {
        QByteArray bookmarkData;
        QString path;
    };

    // The folder stored under the key, or none when nothing is stored or it no
    // longer leads to a folder. A stale reference is renewed and stored again;
    // nothing else is ever written, so a folder that is unreachable for a while
    // is tried again at the next load.
    static std::optional<Resolved> load(Settings &settings, const QString &key);

    // The folder of the data while the data is still its canonical path;
    // none for data that names no folder, a folder that is gone and a stale
    // reference. Nothing is renewed: the user has to choose the folder again.
    static std::optional<QString> resolve(const QByteArray &data);

    // The data to store for a newly chosen folder; empty when it is no folder.
    static QByteArray bookmarkData(const QString &folderPath);

    // Whether the program may work in the folder (there is no sandbox to ask).
    static bool startAccessing(const QString &folderPath);
};

} // namespace tessaly
