#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaly {

// The one reader for files that come from outside the program: files
// opened with it or imported, vault files written by other programs, files
// the desktop hands our tools. It refuses what it cannot read safely and
// completely:
// - anything but a regular file: a folder, a device, a FIFO whose reader
//   would block for ever (the file is opened without blocking and checked on
//   the open descriptor, so nothing swapped in after a look at the path can
//   slip through), or, where links are refused, any symbolic link;
// - a file over the size limit, told by its size before reading and by one
//   byte more than allowed while reading (a file that grows meanwhile);
// - bytes that are not UTF-8, a sequence cut at the end included.
class OutsideFile {
public:
    static constexpr qint64 maximumSize = 16 * 1024 * 1024;

    enum class Links { follow, refuse };
    enum class Failure { none, unreadable, notRegular, tooLarge, notUtf8 };

    struct Bytes {
        std::optional<QByteArray> bytes;
        Failure failure = Failure::none;
        // Why there are no bytes: one line naming the file, and the reason
        // alone ("not a regular file", "larger than 16 MiB", ...).
        QString error;
        QString reason;
    };
    struct Text {
        std::optional<QString> text;
        Failure failure = Failure::none;
        QString error;
        QString reason;
    };

    // The file's bytes, whole.
    static Bytes readBytes(const QString &path, Links links = Links::follow, qint64 limit = maximumSize);
    // The file's text, whole and strictly decoded.
    static Text readText(const QString &path, Links links = Links::follow, qint64 limit = maximumSize);
    // The text of the file's first lines: at most `bytes` bytes, cut after
    // the last line break among them (the whole file when it is shorter).
    // The file's size still counts against the limit; only what is read
    // must be UTF-8.
    static Text readStart(const QString &path, qint64 bytes, Links links = Links::follow,
                          qint64 limit = maximumSize);

    // The limit as the messages say it: "16 MiB".
    static QString sizeText(qint64 limit);
};

} // namespace tessaly
