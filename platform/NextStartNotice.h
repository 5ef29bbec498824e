#pragma once

#include <QString>

#include <optional>

namespace tessaly {

class Settings;

// A notice the user could not be shown when it came up, kept for the next
// start: while the program quits, a box it opens closes with it unread.
// Kept in the settings (under "noticeAtNextStart", text holding a JSON
// object), so that it outlives the process however the process ends; the
// next start takes it, shows it once and it is gone.
class NextStartNotice {
public:
    struct Notice {
        QString title;
        QString message;
        // A text the user may want back (a text that was dropped), shown
        // apart from the message, as it is, to select and copy; empty for
        // none.
        QString text;
        bool operator==(const Notice &other) const = default;
    };

    // The most characters of texts kept: a notice keeps texts that could
    // not be stored, joined, and the settings are no place for more than
    // one note's worth of them.
    static constexpr qsizetype maximumKeptText = 4 * 1024 * 1024;

    explicit NextStartNotice(Settings &settings) : m_settings(settings) {}

    // Keeps the notice. One kept before and not yet shown stays first: the
    // messages, and the texts, are joined by a blank line under the first
    // one's title; texts past the most kept are cut, and the text says so.
    void keep(const Notice &notice);
    // What was kept, forgotten as it is taken: none when nothing was, or
    // what is stored is no notice (dropped too).
    std::optional<Notice> take();

private:
    std::optional<Notice> stored() const;

    Settings &m_settings;
};

} // namespace tessaly
