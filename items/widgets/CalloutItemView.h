#pragma once

#include "LineItemView.h"

#include "TessalyCore/CalloutDefinition.h"

namespace tessaly {

class CalloutCard;
class CalloutHeader;

// One highlight, question, quotation or custom callout in its definition's
// style: on the callout card in the palette colour, the text medium when the
// definition says "medium" and italic when it says so, and above it, when
// asked, the type header (the block's name, else the definition's, in
// capitals). Reads as the definition's name, ": " and the text.
class CalloutItemView : public LineItemView {
    Q_OBJECT
public:
    CalloutItemView(ItemViewContext &context, QWidget *parent = nullptr);

    void setItem(const NoteItem &item, const CalloutDefinition &definition, bool showTypeHeader);
    CalloutCard *card() const { return m_card; }
    // Null while the header is not shown.
    CalloutHeader *header() const;

protected:
    void refresh() override;

private:
    CalloutCard *m_card;
    CalloutHeader *m_header;
    QWidget *m_headerBox;
    CalloutDefinition m_definition = CalloutDefinition::placeholder();
    bool m_showTypeHeader = false;
};

} // namespace tessaly
