#pragma once

#include "chrome/DrawnTextLabel.h"

#include <QColor>
#include <QFont>

namespace tessaly {

// A run of preview text: shown exactly as typed (never as rich text),
// wrapped at word boundaries, in one font and colour, drawn as a title is
// (DrawnTextLabel: emoji whole in colour, stacked marks whole): the
// preview shows a note file's title and lines.
class PreviewText : public DrawnTextLabel {
    Q_OBJECT
public:
    PreviewText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // As narrow as the document is made: the text wraps at any width, a
    // word too long anywhere.
    QSize minimumSizeHint() const override;
};

} // namespace tessaly
