// Children kept by key across updates: reused, created, deleted, reordered.

#include "items/widgets/KeyedViewList.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Runs a KeyedViewList against a real layout and logs, key by key, whether the callback had to
// build a widget or was handed the old one. Tests call update, then compare the logs, the widgets
// and the layout's order. The members depend on their order: parent must exist before the layout
// is set on it, and the layout before the list takes it.
struct Keyed {
    QWidget parent;
    QVBoxLayout *layout = new QVBoxLayout(&parent);
    KeyedViewList list{layout};
    QStringList made;
    QStringList reused;

    void update(const QStringList &keys, const QStringList &skipped = {})
    {
        list.update(keys, [&](int index, QWidget *existing) -> QWidget * {
            const QString &key = keys.at(index);
            // Tested before existing is looked at, so a skipped key yields no widget even if it
            // had one, and neither log mentions it.
            if (skipped.contains(key))
                return nullptr;
            if (existing) {
                reused.append(key);
                return existing;
            }
            made.append(key);
            return new QLabel(key, &parent);
        });
    }
    QStringList layoutOrder() const
    {
        QStringList order;
        // The unchecked cast holds because the callback makes nothing but QLabels, each showing
        // its own key.
        for (int i = 0; i < layout->count(); ++i)
            order.append(static_cast<QLabel *>(layout->itemAt(i)->widget())->text());
        return order;
    }
};

TEST(KeyedViewList, ReusesKeptKeysCreatesNewOnesDeletesVanishedOnesAndReorders)
{
    Keyed keyed;
    keyed.update({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QPointer<QWidget> a = keyed.list.find(QStringLiteral("a"));
    QPointer<QWidget> b = keyed.list.find(QStringLiteral("b"));
    QPointer<QWidget> c = keyed.list.find(QStringLiteral("c"));
    // Both logs grow across updates. The first update had no old widgets to hand back, so only
    // made needs clearing.
    keyed.made.clear();

    keyed.update({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")});
    EXPECT_EQ(keyed.made, QStringList{QStringLiteral("d")});
    EXPECT_EQ(keyed.reused, (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(keyed.list.find(QStringLiteral("a")), a.data());
    EXPECT_EQ(keyed.list.find(QStringLiteral("c")), c.data());
    // No event loop runs since the update, so a deferred deletion would fail here.
    EXPECT_TRUE(b.isNull()); // deleted, not merely hidden
    EXPECT_EQ(keyed.layoutOrder(), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_EQ(keyed.list.keys(), keyed.layoutOrder());
}

TEST(KeyedViewList, AKeyWithoutAWidgetLosesItsOldOneAndARepeatedKeyCountsOnce)
{
    Keyed keyed;
    keyed.update({QStringLiteral("a"), QStringLiteral("b")});
    QPointer<QWidget> a = keyed.list.find(QStringLiteral("a"));
    keyed.update({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}, {QStringLiteral("a")});
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(keyed.list.keys(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(keyed.layout->count(), 1);
}

} // namespace
