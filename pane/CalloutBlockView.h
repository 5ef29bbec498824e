#pragma once

#include "rendered/Chunk.h"

#include "TessalyCore/CalloutDefinition.h"
#include "items/widgets/CalloutCard.h"

#include <QList>

#include <memory>
#include <optional>

namespace tessaly {

class CalloutHeader;
class ItemViewContext;
class KeyedViewList;

// A callout block: one card in its definition's accent with the type header
// (the block's name, else the definition's, in capitals) and the block's
// lines below it, each kept by its line number.
class CalloutBlockView : public CalloutCard {
    Q_OBJECT
public:
    CalloutBlockView(ItemViewContext &context, QWidget *parent = nullptr);
    ~CalloutBlockView() override;

    void setBlock(const Chunk &chunk, const CalloutDefinition &definition);
    CalloutHeader *header() const { return m_header; }
    KeyedViewList &rows() const { return *m_rows; }

private:
    void refresh();

    ItemViewContext &m_context;
    // The block's own copies, a few lines: a chunk would keep the whole
    // note's items of its build.
    std::optional<QString> m_name;
    QList<NoteItem> m_items;
    CalloutDefinition m_definition = CalloutDefinition::placeholder();
    bool m_hasBlock = false;
    CalloutHeader *m_header;
    std::unique_ptr<KeyedViewList> m_rows;
};

} // namespace tessaly
