#pragma once

#include "chrome/WrappedTextLabel.h"

#include <QColor>
#include <QFont>

namespace tessaly {

// A run of preview text: shown exactly as typed (never as rich text),
// wrapped at word boundaries, in one font and colour.
class PreviewText : public WrappedTextLabel {
    Q_OBJECT
public:
    PreviewText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
};

} // namespace tessaly
