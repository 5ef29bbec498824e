// Named block cards: the header and accent, and the item views kept by line.

#include "ItemViewFixture.h"

#include "items/widgets/KeyedViewList.h"
#include "items/widgets/NamedBlockView.h"
#include "items/widgets/PlainTextItemView.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class NamedBlockViewTest : public test::ItemViewFixture {
protected:
    NamedBlockView::ItemViewMaker maker()
    {
        return [this](const NoteItem &item, QWidget *existing, QWidget *parent) -> QWidget * {
            auto *view = qobject_cast<PlainTextItemView *>(existing);
            if (!view)
                view = new PlainTextItemView(*context, parent);
            view->setItem(item);
            ++made;
            return view;
        };
    }
    int made = 0;
};

TEST_F(NamedBlockViewTest, TheCardIsHeadedByItsNameInTheFirstItemsAccent)
{
    NamedBlockView view(*context);
    view.setBlock(QStringLiteral("Morning routine"),
                  {item(ItemType::numbered, QStringLiteral("wake"), 4), item(ItemType::task, QStringLiteral("run"), 5)},
                  maker());
    EXPECT_EQ(view.header()->text(), QStringLiteral("MORNING ROUTINE"));
    EXPECT_EQ(view.accentRole(), ThemeRoles::bullet);
    EXPECT_EQ(view.header()->palette().color(QPalette::WindowText), context->theme().color(Theme::bullet));
    EXPECT_EQ(view.rows().keys(), (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
    QWidget *first = view.rows().find(QStringLiteral("4"));

    // An edited item keeps its view; the first item alone decides the accent.
    view.setBlock(QStringLiteral("Morning routine"),
                  {item(ItemType::quotation, QStringLiteral("wake up"), 4), item(ItemType::task, QStringLiteral("run"), 5)},
                  maker());
    EXPECT_EQ(view.rows().find(QStringLiteral("4")), first);
    EXPECT_EQ(view.accentRole(), ThemeRoles::tertiary);
    EXPECT_EQ(made, 4);

    view.setBlock(QStringLiteral("Empty"), {}, maker());
    EXPECT_EQ(view.accentRole(), ThemeRoles::tertiary);
    EXPECT_EQ(view.rows().count(), 0);
    EXPECT_EQ(view.header()->text(), QStringLiteral("EMPTY"));
    EXPECT_FALSE(view.grab().isNull());
}

} // namespace
