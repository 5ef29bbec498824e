#pragma once

#include "RenderedSection.h"
#include "SectionBuilder.h"

#include "TessalyCore/FindDirective.h"
#include "TessalyCore/PrefixMapping.h"
#include "storage/NoteItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tessaly {

// One rebuild of the rendered view model's content from a note's items:
// the find directives, the items' hash, and unless that and the preference
// hash are as at the last rebuild, the sections (through the model's Reuse)
// and the line anchors. It reads only what it is given, so it runs on a
// worker thread as well as on the main one; its result is applied on the
// main thread.
class RenderedBuild {
public:
    // Each shown line with the first line of its chunk, by line.
    using Anchors = std::vector<std::pair<qint64, qint64>>;

    struct Input {
        QList<NoteItem> items;
        QSet<QString> hidden;
        QStringList categoryOrder;
        QSet<QString> uplifted;
        PrefixMapping mapping;
        bool inlineFormattingDisabled = true;
        // The hashes of the last rebuild and the preference's now.
        quint64 lastItemsHash = 0;
        quint64 lastPrefHash = 0;
        quint64 prefHash = 0;
        // The sections shown now, to tell whether the new ones differ.
        QList<RenderedSection> previous;
        SectionBuilder::Reuse reuse;
    };

    struct Result {
        QList<FindDirective> findDirectives;
        // False when items and preference hash as at the last rebuild: then
        // nothing below is set.
        bool rebuilt = false;
        quint64 itemsHash = 0;
        quint64 prefHash = 0;
        QList<RenderedSection> sections;
        // Whether sections differ from Input::previous.
        bool sectionsChanged = false;
        // Not rebuilt, but Input::previous read another list of the same
        // items: sections holds them taken over (the same identities), read
        // from this one, so that the other can go.
        bool rebound = false;
        // The headings of the sections built anew (not taken from the
        // Reuse): they have not been finished yet.
        SectionBuilder::SectionKeys fresh;
        Anchors anchors;
        SectionBuilder::Reuse reuse;
    };

    static Result run(Input input);

    static QList<FindDirective> findDirectives(const QList<NoteItem> &items, const PrefixMapping &mapping,
                                               bool inlineFormattingDisabled);
    static Anchors anchors(const QList<RenderedSection> &sections);

private:
    // Whether the sections' chunks read a list of items other than `items`.
    static bool readOtherItems(const QList<RenderedSection> &sections, const QList<NoteItem> &items);
    // Whether every section is that of `previous` at the same place.
    static bool sameSections(const QList<RenderedSection> &sections, const QList<RenderedSection> &previous);
};

} // namespace tessaly
