#pragma once

#include <QWidget>

class QLabel;

namespace tessaly {

class Theme;

// A chosen folder as the Data settings show it: a folder symbol in the
// theme's secondary colour and the path on one line, shortened in the
// middle when it does not fit (the whole path in the tooltip).
class FolderPathRow : public QWidget {
    Q_OBJECT
public:
    explicit FolderPathRow(const Theme &theme, QWidget *parent = nullptr);

    void setPath(const QString &path);
    QString path() const { return m_path; }
    // The path as it is drawn now, perhaps shortened.
    QLabel *pathLabel() const { return m_label; }
    void setTheme(const Theme &theme);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_path;
    QLabel *m_symbol;
    QLabel *m_label;
};

} // namespace tessaly
