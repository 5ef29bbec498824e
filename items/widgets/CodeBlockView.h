#pragma once

#include "storage/NoteItem.h"

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tessaly {

class CodeBlockCard;
class CopyableFrame;
class ItemViewContext;

// One or more code items as one code card: the items' texts joined by line
// feeds, under the block's name and language. A code item shown on its own
// wraps its card in a copy frame of its own, which copies the code (fenced
// in the Markdown formats); the card of a code block inside a group copies
// nothing itself.
class CodeBlockView : public QWidget {
    Q_OBJECT
public:
    explicit CodeBlockView(ItemViewContext &context, QWidget *parent = nullptr);

    void setBlock(const QList<NoteItem> &items, const std::optional<QString> &language,
                  const std::optional<QString> &name, bool wrapInCopyable);

    const QList<NoteItem> &items() const { return m_items; }
    CodeBlockCard *card() const { return m_card; }
    // Null unless the card copies by itself.
    CopyableFrame *frame() const { return m_frame; }
    // What a click on a copying card puts on the pasteboard.
    QString copyText() const;

    static QString codeText(const QList<NoteItem> &items);

private:
    ItemViewContext &m_context;
    QVBoxLayout *m_layout;
    CodeBlockCard *m_card;
    CopyableFrame *m_frame = nullptr;
    QList<NoteItem> m_items;
    std::optional<QString> m_language;
    std::optional<QString> m_name;
};

} // namespace tessaly
