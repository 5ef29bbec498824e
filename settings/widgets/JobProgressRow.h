#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tessaly {

class Theme;

// The running row of a folder job: a small busy indicator and what the job
// is doing, in the theme's secondary colour.
class JobProgressRow : public QWidget {
    Q_OBJECT
public:
    explicit JobProgressRow(const Theme &theme, QWidget *parent = nullptr);

    void setText(const QString &text);
    QLabel *label() const { return m_label; }
    void setTheme(const Theme &theme);

private:
    QProgressBar *m_busy;
    QLabel *m_label;
};

} // namespace tessaly
