#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace tessaly {

// One side of the split pane: it holds the pane widget shown there, clips
// it to the slot, and fades and slides it (the opacity and horizontal offset
// of the pane toggles) while an optional background stays put behind it.
// Panes given to it become its children; a pane replaced by another is
// hidden, not deleted, so the window can show it again later.
class PaneSlot : public QWidget {
    Q_OBJECT
public:
    explicit PaneSlot(QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    void setContent(QWidget *content);

    double contentOpacity() const { return m_opacity; }
    double contentOffset() const { return m_offset; }
    void setContentOpacity(double opacity);
    void setContentOffset(double offset);

    // Painted opaque behind the content; an invalid colour paints nothing.
    void setBackground(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeContent();
    void applyOpacity();

    QPointer<QWidget> m_content;
    QPointer<QGraphicsOpacityEffect> m_effect;
    QColor m_background;
    double m_opacity = 1.0;
    double m_offset = 0.0;
};

} // namespace tessaly
