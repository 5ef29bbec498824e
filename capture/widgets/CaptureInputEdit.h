#pragma once

#include <QPlainTextEdit>

namespace tessaly {

class FontRangesHighlighter;

// The text field of the capture panel. The main Return key without Shift
// submits (whatever other modifiers are held) and never breaks the line;
// Shift+Return and the keypad's Enter break it. The field takes no drops:
// they go on to the panel, which captures them. A pasted text's emoji are
// drawn whole from the colour emoji font, as in the editor
// (FontRangesHighlighter).
class CaptureInputEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static inline const QString placeholder = QStringLiteral("Type or drop to capture...");

    explicit CaptureInputEdit(QWidget *parent = nullptr);

    // Hides the placeholder while the success flash covers the field.
    void setPlaceholderHidden(bool hidden);

Q_SIGNALS:
    void submitRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    FontRangesHighlighter *m_fontRanges;
};

} // namespace tessaly
