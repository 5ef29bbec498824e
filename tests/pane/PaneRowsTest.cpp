// Which rows of the pane a new build of the note's sections takes over from
// the last: those of the parts that kept their identity.

#include "pane/PaneRows.h"

#include "TessalyCore/PrefixMapping.h"
#include "rendered/SectionBuilder.h"
#include "storage/CalloutStore.h"
#include "storage/SyncEngine.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QList<NoteItem> itemsOf(const QStringList &lines)
{
    return SyncEngine(PrefixMapping::defaults()).sync(1, lines.join(QLatin1Char('\n')), {}, false, false).items;
}

// A section taken over keeps all its rows, a section built anew the rows of
// its unchanged groups and of the unchanged leading chunks of a changed
// group, with what the pane measured in them (marked here by a height);
// the rest are made anew.
TEST(PaneRowsTest, RowsOfPartsThatKeptTheirIdentityAreTakenOver)
{
    QStringList lines{QStringLiteral("# One"),    QStringLiteral("* a"),        QStringLiteral("* b"),
                      QStringLiteral("# Two"),    QStringLiteral("* c"),        QStringLiteral("+ task 1"),
                      QStringLiteral("+ task 2"), QStringLiteral("plain")};
    const QSet<QString> uplifted{QStringLiteral("task")};
    const CalloutStore store = CalloutStore::defaultStore();
    SectionBuilder::Reuse reuse;
    const QList<RenderedSection> first = SectionBuilder::buildSections(itemsOf(lines), {}, {}, uplifted, &reuse);
    QList<PaneGeometry::Section> rows = PaneRows::build(first, {}, store, {});
    constexpr int measured = 77;
    for (PaneGeometry::Section &section : rows) {
        for (PaneGeometry::Group &group : section.groups) {
            for (PaneGeometry::Chunk &chunk : group.chunks)
                chunk.height = measured;
        }
    }

    lines[6] = QStringLiteral("+ task 2 changed");
    const QList<RenderedSection> second = SectionBuilder::buildSections(itemsOf(lines), {}, {}, uplifted, &reuse);
    const QList<PaneGeometry::Section> next = PaneRows::build(second, {}, store, {first, rows});
    const auto heights = [&](qsizetype s) {
        QStringList found;
        for (const PaneGeometry::Group &group : next.at(s).groups) {
            for (const PaneGeometry::Chunk &chunk : group.chunks)
                found.append(group.id + QLatin1Char(':') + QString::number(chunk.height));
        }
        return found;
    };
    ASSERT_EQ(next.size(), 2);
    EXPECT_EQ(heights(0), (QStringList{QStringLiteral("bullet-0:77"), QStringLiteral("bullet-0:77")}));
    EXPECT_EQ(heights(1), (QStringList{QStringLiteral("task:77"), QStringLiteral("task:0"),
                                       QStringLiteral("bullet-0:77"), QStringLiteral("plainText-0:77")}));
    // Only the section built anew is looked at.
    EXPECT_EQ(PaneRows::changedChunks(second, first), 4);
    // And rows made from nothing are those rows, measurements aside.
    const QList<PaneGeometry::Section> fresh = PaneRows::build(second, {}, store, {});
    ASSERT_EQ(fresh.size(), next.size());
    for (qsizetype s = 0; s < fresh.size(); ++s) {
        ASSERT_EQ(fresh[s].groups.size(), next[s].groups.size());
        for (qsizetype g = 0; g < fresh[s].groups.size(); ++g) {
            const PaneGeometry::Group &a = fresh[s].groups[g];
            const PaneGeometry::Group &b = next[s].groups[g];
            ASSERT_EQ(a.chunks.size(), b.chunks.size());
            for (qsizetype c = 0; c < a.chunks.size(); ++c) {
                EXPECT_EQ(a.chunks[c].id, b.chunks[c].id);
                EXPECT_EQ(a.chunks[c].key, b.chunks[c].key);
                EXPECT_EQ(a.chunks[c].number, b.chunks[c].number);
            }
        }
    }
}

} // namespace
