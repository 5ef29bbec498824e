/*
 * Chooses and fills the widget for a single item. The item's type, together with what the callout
 * store holds, is reduced to a Kind by kindFor; kindOf reduces an existing widget to the same Kind
 * by its class. makeOrUpdate compares the two: on a match the widget is filled again in place,
 * otherwise a new one is made under the parent, and the old one is left to the caller. A new item
 * kind therefore needs its case in kindFor, kindOf and makeOrUpdate alike.
 */
#include "ItemViewDispatch.h"

#include "items/widgets/BulletItemView.h"
#include "items/widgets/CalloutItemView.h"
#include "items/widgets/CodeBlockView.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/MathItemView.h"
#include "items/widgets/MediaItemView.h"
#include "items/widgets/NumberedItemView.h"
#include "items/widgets/PlainTextItemView.h"
#include "items/widgets/StockItemView.h"
#include "items/widgets/TableBlockView.h"
#include "items/widgets/TaskItemView.h"
#include "items/widgets/TimerItemView.h"
#include "rendered/TableSplit.h"

namespace tessaly {

std::optional<CalloutDefinition> ItemViewDispatch::calloutDefinition(const NoteItem &item, const CalloutStore &store)
{
    // The three built-in kinds look themselves up by the type's raw value, while a general callout
    // carries its own id; both end in the same store, so a missing entry comes back empty either
    // way.
    switch (item.type.kind()) {
    case ItemType::highlight:
    case ItemType::question:
    case ItemType::quotation:
        return store.definition(item.type.rawValue());
    case ItemType::callout:
        return item.calloutId ? store.definition(*item.calloutId) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// The kind depends on the store as well as on the item: the same item can change from callout to
// plain text when its definition goes away, and its widget is then replaced, not updated.
ItemViewDispatch::Kind ItemViewDispatch::kindFor(const NoteItem &item, const CalloutStore &store)
{
    switch (item.type.kind()) {
    case ItemType::task:
        return Kind::task;
    case ItemType::highlight:
    case ItemType::question:
    case ItemType::quotation:
    case ItemType::callout:
        // A callout without a definition is still shown, as plain text, so its content does not
        // vanish from the pane. A whole callout block without one draws nothing instead.
        return calloutDefinition(item, store) ? Kind::callout : Kind::plainText;
    case ItemType::bullet:
        return Kind::bullet;
    case ItemType::numbered:
        return Kind::numbered;
    case ItemType::code:
        return Kind::code;
    case ItemType::math:
        return Kind::math;
    case ItemType::timer:
    case ItemType::loopingTimer:
        return Kind::timer;
    case ItemType::table:
        return Kind::table;
    case ItemType::media:
        return Kind::media;
    case ItemType::plainText:
        return Kind::plainText;
    case ItemType::stock:
        return Kind::stock;
    default:
        return Kind::none;
    }
}

// Goes by the widget's class alone. A null widget fails each cast and gives none, as does a widget
// of a class not listed here.
ItemViewDispatch::Kind ItemViewDispatch::kindOf(const QWidget *view)
{
    if (qobject_cast<const TaskItemView *>(view))
        return Kind::task;
    if (qobject_cast<const CalloutItemView *>(view))
        return Kind::callout;
    if (qobject_cast<const BulletItemView *>(view))
        return Kind::bullet;
    if (qobject_cast<const NumberedItemView *>(view))
        return Kind::numbered;
    if (qobject_cast<const PlainTextItemView *>(view))
        return Kind::plainText;
    if (qobject_cast<const StockItemView *>(view))
        return Kind::stock;
    if (qobject_cast<const CodeBlockView *>(view))
        return Kind::code;
    if (qobject_cast<const MathItemView *>(view))
        return Kind::math;
    if (qobject_cast<const TimerItemView *>(view))
        return Kind::timer;
    if (qobject_cast<const TableBlockView *>(view))
        return Kind::table;
    if (qobject_cast<const MediaItemView *>(view))
        return Kind::media;
    return Kind::none;
}

QWidget *ItemViewDispatch::makeOrUpdate(QWidget *existing, const NoteItem &item, qint64 number, bool showTypeHeader,
                                        ItemViewContext &context, QWidget *parent)
{
    const CalloutStore &store = context.calloutStore();
    const Kind kind = kindFor(item, store);
    // Null unless the existing widget has exactly the wanted kind. The static casts below rely on
    // this check: they do not test the class again, so kindOf must map each class to the Kind
    // whose case casts to it.
    QWidget *view = existing && kindOf(existing) == kind ? existing : nullptr;
    switch (kind) {
    case Kind::none:
        // An item that draws nothing returns null even when a widget was passed in; that widget is
        // left as it is.
        return nullptr;
    case Kind::task: {
        auto *task = view ? static_cast<TaskItemView *>(view) : new TaskItemView(context, parent);
        task->setItem(item);
        return task;
    }
    case Kind::callout: {
        auto *callout = view ? static_cast<CalloutItemView *>(view) : new CalloutItemView(context, parent);
        // The definition can be dereferenced without a test because kindFor gives callout only
        // after the same lookup, with the same item and store, found one.
        callout->setItem(item, *calloutDefinition(item, store), showTypeHeader);
        return callout;
    }
    case Kind::bullet: {
        auto *bullet = view ? static_cast<BulletItemView *>(view) : new BulletItemView(context, parent);
        bullet->setItem(item);
        return bullet;
    }
    case Kind::numbered: {
        auto *numbered = view ? static_cast<NumberedItemView *>(view) : new NumberedItemView(context, parent);
        numbered->setItem(item, number);
        return numbered;
    }
    case Kind::plainText: {
        auto *plain = view ? static_cast<PlainTextItemView *>(view) : new PlainTextItemView(context, parent);
        plain->setItem(item);
        return plain;
    }
    case Kind::stock: {
        auto *stock = view ? static_cast<StockItemView *>(view) : new StockItemView(context, parent);
        stock->setItem(item);
        return stock;
    }
    case Kind::code: {
        // A code item on its own: no language, no name, and it copies itself.
        auto *code = view ? static_cast<CodeBlockView *>(view) : new CodeBlockView(context, parent);
        code->setBlock({item}, std::nullopt, std::nullopt, true);
        return code;
    }
    case Kind::math: {
        auto *math = view ? static_cast<MathItemView *>(view) : new MathItemView(context, parent);
        math->setItem(item);
        return math;
    }
    case Kind::timer: {
        auto *timer = view ? static_cast<TimerItemView *>(view) : new TimerItemView(context, parent);
        // Both timer kinds share one view; the flag is what tells a looping timer from a plain
        // one.
        timer->setItem(item, item.type == ItemType::loopingTimer);
        return timer;
    }
    case Kind::table: {
        // A table line on its own is its own header.
        auto *table = view ? static_cast<TableBlockView *>(view) : new TableBlockView(context, parent);
        // The line's own cells are passed as the columns, where a table block passes those of its
        // chunk.
        table->setBlock({item}, TableSplit::cells(item.content), std::nullopt);
        return table;
    }
    case Kind::media: {
        auto *media = view ? static_cast<MediaItemView *>(view) : new MediaItemView(context, parent);
        media->setItem(item);
        return media;
    }
    }
    return nullptr;
}

} // namespace tessaly
