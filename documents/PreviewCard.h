#pragma once

#include <QColor>
#include <QWidget>

namespace tessaly {

// A row stretched to the full width on a rounded background (corner radius 4),
// as callout and code rows are drawn.
class PreviewCard : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCard(const QColor &background, QWidget *parent = nullptr);

    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
};

} // namespace tessaly
