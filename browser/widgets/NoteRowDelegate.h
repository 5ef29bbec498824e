#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace tessaly {

class BrowserListModel;

// Draws every row of the note browser's list: section headers, notes (the
// highlighted one taller, with its four action buttons), the trash header
// and the trashed notes. Clicks on the drawn buttons arrive through
// editorEvent and leave as signals; the rename field is the editor of its
// row. No widget per row.
class NoteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // What the rows need from the browser at paint time.
    struct State {
        std::optional<qint64> highlighted;
        std::optional<qint64> confirmingDelete;
        bool trashExpanded = false;
        QColor text;
        QColor secondary;
        QColor selection;
        QColor accent;
        QColor destructive{0xff, 0x3b, 0x30};
        // The list's background, under the highlighted row's band.
        QColor background;
    };
    enum class Button { pin, rename, save, remove, restore, emptyTrash };

    explicit NoteRowDelegate(const State &state, QObject *parent = nullptr);

    static constexpr int horizontalPadding = 24;
    // The band behind the highlighted row and the new-note field: the
    // selection colour at 30 % of its own opacity.
    static QColor bandColor(const QColor &selection);
    static QFont titleFont();
    // Where a note's title line starts below its row's top: room for the
    // marks its letters stack above the line.
    static int titleTop();
    static QFont captionFont();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The buttons a row shows and where, in the row's rectangle.
    QList<std::pair<Button, QRect>> buttons(const QRect &rect, const QModelIndex &index) const;
    static QString buttonText(Button button, bool pinned, bool confirming);
    // The symbol a button shows before its text, if any.
    static QString buttonSymbol(Button button);
    // The line of the trash header that holds its triangle, symbol, count
    // and button, and where the "trash" symbol sits on it.
    static QRect trashHeaderLine(const QRect &rect);
    static QRect trashSymbolRect(const QRect &rect);

    // The current time for the rows' ages; the system clock by default.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    void buttonClicked(NoteRowDelegate::Button button, qint64 noteId);
    void rowClicked(const QModelIndex &index);
    void rowDoubleClicked(const QModelIndex &index);
    void renameCommitted(const QString &text);
    void renameCancelled();

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    const State &m_state;
    std::function<QDateTime()> m_now;
};

} // namespace tessaly
