#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The date sections of the note browser, in the order they are shown. The
// raw text is also the section's title.
enum class NoteSection { pinned, today, yesterday, thisWeek, earlier };

QString rawValue(NoteSection section);
std::optional<NoteSection> noteSectionFromRawValue(const QString &raw);
const QList<NoteSection> &allNoteSections();

} // namespace tessaly
