#pragma once

#include <QLineEdit>

namespace tessaly {

// The one-character prefix field of the Markup rows: monospaced, centred,
// 32 pixels wide, either plain on a faint rounded fill or in the desktop's
// bordered style, with a red ring while its text is not usable. Typing is
// reported through edited(); Return drops the focus, and losing the focus
// is reported through left().
class PrefixLineEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Style { plain, bordered };

    explicit PrefixLineEdit(Style style, QWidget *parent = nullptr);

    bool isError() const { return m_error; }
    void setError(bool error);
    void setFill(const QColor &fill);
    // Shows a text the model decided on, leaving the caret where it can.
    void showText(const QString &text);

Q_SIGNALS:
    void edited(const QString &text);
    void focused();
    void left();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QColor m_fill;
    bool m_error = false;
};

} // namespace tessaly
