#pragma once

#include "CheatSheetStyle.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace tessaly {

// A rounded rectangle behind its children: a fill and, optionally, a
// 1-pixel border drawn wholly inside the edge. The source blocks, preview
// panels, callout cards, code boxes, table grids and media tiles of the
// cheat sheet are all drawn on one; the frame itself draws nothing else.
class CheatSheetFrame : public QWidget {
    Q_OBJECT
public:
    CheatSheetFrame(const QColor &fill, qreal radius, std::optional<QColor> border = std::nullopt,
                    QWidget *parent = nullptr);

    // A frame whose colours follow the theme: the fill and, if given, the
    // border are taken from the style now and at each theme change.
    static CheatSheetFrame *themed(const CheatSheetStyle &style, qreal radius, CheatSheetStyle::Paint fill,
                                   CheatSheetStyle::Paint border = nullptr);

    QColor fill() const { return m_fill; }
    std::optional<QColor> border() const { return m_border; }
    qreal radius() const { return m_radius; }
    void setColours(const QColor &fill, std::optional<QColor> border);
    // Children are cut to the rounded shape too, as a table's grid is.
    void setClipsChildren(bool clips);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
    std::optional<QColor> m_border;
    bool m_clips = false;
};

} // namespace tessaly
