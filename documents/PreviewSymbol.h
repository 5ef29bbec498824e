#pragma once

#include <QLabel>

namespace tessaly {

// A symbol image of the preview in one colour, at the height of a text style.
class PreviewSymbol : public QLabel {
    Q_OBJECT
public:
    PreviewSymbol(const QString &name, const QColor &color, qreal size, QWidget *parent = nullptr);
};

} // namespace tessaly
