#pragma once

#include "media/MediaFileItem.h"

#include <QColor>
#include <QWidget>

class QPushButton;

namespace tessaly {

class MediaBrowserViewModel;
class MediaGridState;

// One media file in the media browser's grid: its thumbnail (or a
// placeholder) in a square with marks for videos and for files no note uses,
// the file name shortened in the middle, and for the selected file a row of
// Insert, Reveal and Delete. A click selects, a double click inserts, the
// context menu inserts, shows the file in the file manager or deletes at
// once. The cell asks for its thumbnail when it is made.
class MediaGridCell : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor secondary;
        QColor selection;
        QColor accent;
    };

    static constexpr int inset = 4;
    static constexpr int spacing = 4;
    static constexpr qreal cornerRadius = 6;

    MediaGridCell(const MediaFileItem &item, MediaBrowserViewModel &model, MediaGridState &state,
                  const Colors &colors, QWidget *parent = nullptr);

    const MediaFileItem &item() const { return m_item; }
    // The same file from a newer scan (its notes may differ).
    void setItem(const MediaFileItem &item);
    bool isSelected() const;
    void setColors(const Colors &colors);
    // The cell's height at a width: taller while selected (the action row).
    static int heightFor(int width, bool selected);

    QPushButton *insertButton() const { return m_insert; }
    QPushButton *revealButton() const { return m_reveal; }
    QPushButton *deleteButton() const { return m_delete; }
    // The texts of the context menu's entries, in order ("" for the
    // separator).
    static QStringList contextMenuTexts();

    // Shows the file in the desktop's file manager.
    void reveal() const;

Q_SIGNALS:
    void insertRequested(const QString &reference);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void select();
    void refreshState(bool relayout);
    void layoutButtons();

    MediaFileItem m_item;
    MediaBrowserViewModel &m_model;
    MediaGridState &m_state;
    Colors m_colors;
    QWidget *m_actions = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace tessaly
