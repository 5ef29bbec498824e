#pragma once

#include "settings/ShortcutRecorderModel.h"
#include "themes/Theme.h"

#include <QWidget>

namespace tessaly {

// The click-to-record key field of the Shortcuts tab, 120 by 22 pixels,
// wider when the binding's text needs it (a key with every modifier): the
// binding, "None", or "Press shortcut…" while it records. While
// recording it takes every key first, the window's shortcuts and Tab
// included, so that they are recorded instead of acting. A refused key
// beeps. To assistive technologies it is a button with the recorder's
// label and value.
class KeyRecorderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fieldWidth = 120;
    static constexpr int fieldHeight = 22;
    // Room left and right of a text that widens the field.
    static constexpr int textPadding = 8;

    KeyRecorderView(const Theme &theme, QWidget *parent = nullptr);

    ShortcutRecorderModel &model() { return m_model; }
    void setTheme(const Theme &theme);

    QSize sizeHint() const override { return {width(), fieldHeight}; }
    // The width the field takes for its text: at least fieldWidth.
    int neededWidth() const;

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont textFont();
    void updateAccessibility();

    ShortcutRecorderModel m_model;
    Theme m_theme;
};

} // namespace tessaly
