#pragma once

#include <QColor>
#include <QWidget>

namespace tessaly {

// A thin horizontal rule across the full width.
class PreviewDivider : public QWidget {
    Q_OBJECT
public:
    explicit PreviewDivider(const QColor &color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace tessaly
