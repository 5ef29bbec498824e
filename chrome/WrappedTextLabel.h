#pragma once

#include <QLabel>

namespace tessaly {

// A label whose text wraps at word boundaries and which is always as tall as
// its text at the width it is given: layouts ask it for its height for a
// width, never for a guess. It is the one way rows of text are sized (the
// preview's rows now, the rendered pane and item views as they come), so
// that a line that fits is one line high, with no empty line below.
//
// A wrapped QLabel forgets that its height depends on its width as soon as
// its size policy is set again; layouts then take its height from its size
// hint, which QLabel measures at a guessed width of 20 to 80 average
// characters, so a one-line row is sized as two lines. This label keeps the
// height-for-width contract whatever size policy is set later.
//
// Plain and rich text are both measured as QLabel draws them. GUI thread only,
// like every widget.
class WrappedTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedTextLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // True while the text wraps; a label set not to wrap sizes as a plain
    // QLabel.
    bool hasHeightForWidth() const override;
};

} // namespace tessaly
