/*
 * Translates between sections and their texts; the way back compares against the texts the switch
 * gives, so each text is spelled just once.
 */
#include "NoteSection.h"

namespace tessaly {

QString rawValue(NoteSection section)
{
    switch (section) {
    case NoteSection::pinned:
        return QStringLiteral("Pinned");
    case NoteSection::today:
        return QStringLiteral("Today");
    case NoteSection::yesterday:
        return QStringLiteral("Yesterday");
    case NoteSection::thisWeek:
        return QStringLiteral("This Week");
    case NoteSection::earlier:
        return QStringLiteral("Earlier");
    }
    return {};
}

std::optional<NoteSection> noteSectionFromRawValue(const QString &raw)
{
    for (NoteSection section : allNoteSections()) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

const QList<NoteSection> &allNoteSections()
{
    // Built on the first call and shared by reference. noteSectionFromRawValue finds only what is
    // listed here, so a new section needs an entry.
    static const QList<NoteSection> sections{NoteSection::pinned, NoteSection::today, NoteSection::yesterday,
                                             NoteSection::thisWeek, NoteSection::earlier};
    return sections;
}

} // namespace tessaly
