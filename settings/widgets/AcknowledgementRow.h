#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace tessaly {

class Theme;

// One credited library or font family: a disclosure button with the name,
// the short licence name beside it, and below, while open, the full licence
// text, selectable for copying. Every text is shown as written (no markup,
// no mnemonics). The text's label is made the first time the row opens, so
// that a closed row costs nothing for a long licence.
class AcknowledgementRow : public QWidget {
    Q_OBJECT
public:
    AcknowledgementRow(const QString &title, const QString &licenseName, const QString &text, const Theme &theme,
                       QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton *disclosure() const { return m_disclosure; }
    QLabel *licenseLabel() const { return m_license; }
    // Null until the row first opens.
    QLabel *textLabel() const { return m_textLabel; }
    void setTheme(const Theme &theme);
    // A checkable button with an arrow that points down while it is open;
    // the text is shown as written.
    static QToolButton *disclosureButton(const QString &text, const QString &accessibleName, const QFont &font);
    // Draws a disclosure button flat, its text in the colour.
    static void styleDisclosure(QToolButton *button, const QColor &text);

private:
    void showExpanded(bool expanded);

    QString m_text;
    QToolButton *m_disclosure;
    QLabel *m_license;
    QLabel *m_textLabel = nullptr;
    QColor m_secondary;
};

} // namespace tessaly
