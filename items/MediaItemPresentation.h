#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// What a media item shows, decided from its text alone (and, for a local
// video, whether its file is there). Pure functions but for that look at the
// disk; any thread.
//
// A media item's text is its reference: a file under the media folder, any
// other path, or a web address. Blanks around it and one pair of enclosing
// quotation marks do not count.
class MediaItemPresentation {
public:
    MediaItemPresentation() = delete;

    // What stands in the item's place.
    enum class Content {
        video,             // an inline player (or its own failure label)
        webPicture,        // a picture loaded from the web
        remotePlaceholder, // the card that stands for web media while loading it is off
        localPicture,      // a picture read from a file (or the failure label)
    };

    // The reference of an item's text: trimmed of spaces (every Unicode
    // space separator) and tabs, not line breaks; then, when it both begins
    // and ends with an apostrophe or with a double quotation mark, without
    // its first and last characters, nothing trimmed afterwards. A lone
    // quotation mark becomes empty.
    static QString reference(const QString &content);

    // The extension of the reference's last path component, lower-cased:
    // the text after its last ".", empty when there is none. A trailing "/"
    // does not end the component.
    static QString pathExtension(const QString &reference);
    // The file name without its last extension, shown over a hovered
    // picture or video; none when the last path component has no "." or
    // nothing before its last one.
    static std::optional<QString> caption(const QString &reference);

    // Begins with "http://" or "https://", letter case counting.
    static bool isWebAddress(const QString &reference);
    // A web address whose URL path (query and fragment left out) ends in a
    // video extension.
    static bool isRemoteVideoURL(const QString &reference);

    // In this order: a reference ending in a video extension, or a web
    // video address, is a video; another web address is a web picture, or
    // the placeholder while remote media are not allowed; anything else is
    // a local picture.
    static Content content(const QString &reference, bool allowRemoteMedia);

    // What a video view shows.
    enum class Video { placeholder, failure, player };
    static Video video(const QString &reference, bool allowRemoteMedia, const std::optional<QUrl> &url);
    // Where a video plays from: a web address as it parses (none when it
    // does not), else the file of the resolved path, a leading "~" standing
    // for the home folder; none when no file is there.
    static std::optional<QUrl> videoURL(const QString &reference, const QUrl &vaultURL);
};

} // namespace tessaly
