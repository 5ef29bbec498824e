#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// What search tools learn of a note file: its title, its whole text, a
// short description and the number of its headings.
struct NoteAttributes {
    QString title;
    QString textContent;
    // The first 200 characters of the first item with text that is no
    // heading, comment or hard break; none when no item has such text.
    std::optional<QString> description;
    // The headings, only when there is one at least.
    std::optional<int> numberOfPages;

    // One compact JSON object, members in this order, the optional ones
    // left out when unset.
    QString toJson() const;

    friend bool operator==(const NoteAttributes &, const NoteAttributes &) = default;
};

// The attributes of the note file at `path`; none when the file cannot be
// read as a note (then *error says why), and nothing at all is given for it,
// not even the title.
std::optional<NoteAttributes> importNoteAttributes(const QString &path, QString *error = nullptr);

} // namespace tessaly
