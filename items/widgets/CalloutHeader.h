#pragma once

#include <QWidget>

class QLabel;

namespace tessaly {

class ItemGlyph;

// The type header of a callout: its symbol at 0.67 times the font size and
// its title in capitals at 0.8 times, medium weight, 0.5 between letters,
// both in the accent colour, 4 apart.
class CalloutHeader : public QWidget {
    Q_OBJECT
public:
    explicit CalloutHeader(QWidget *parent = nullptr);

    void set(const QString &icon, const QString &title, const QColor &accent, double fontSize);
    // The title as shown (upper-cased).
    QString text() const;
    QString iconName() const;

private:
    ItemGlyph *m_icon;
    QLabel *m_title;
};

} // namespace tessaly
