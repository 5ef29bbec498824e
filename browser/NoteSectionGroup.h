#pragma once

#include "NoteSection.h"

#include "storage/Note.h"

#include <QList>

namespace tessaly {

// One non-empty date section of the browser with its notes, in list order.
// A list of groups holds each section at most once.
struct NoteSectionGroup {
    NoteSection section;
    QList<Note> notes;
};

} // namespace tessaly
