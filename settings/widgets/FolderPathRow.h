#pragma once

#include <QWidget>

class QLabel;

namespace tessaly {

class DrawnTextLabel;
class Theme;

// A chosen folder as the Data settings show it: a folder symbol in the
// theme's secondary colour and the path on one line, shortened in the
// middle when it does not fit (the whole path in the tooltip), drawn as a
// title is (DrawnTextLabel): a folder's name is the user's.
class FolderPathRow : public QWidget {
    Q_OBJECT
public:
    explicit FolderPathRow(const Theme &theme, QWidget *parent = nullptr);

    void setPath(const QString &path);
    QString path() const { return m_path; }
    // The label that draws the path.
    DrawnTextLabel *pathLabel() const { return m_label; }
    void setTheme(const Theme &theme);

private:
    QString m_path;
    QLabel *m_symbol;
    DrawnTextLabel *m_label;
};

} // namespace tessaly
