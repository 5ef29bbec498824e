#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace tessaly {

class AnimatedValue;

// The name a picture or video shows above itself while the pointer is on
// it: one centred line that takes room above the media, 2 points from it,
// and fades in and out over 0.15 s. Without a text it never shows.
class HoverCaption : public QObject {
    Q_OBJECT
public:
    // The host is repainted as the caption fades; `font` gives its font.
    HoverCaption(QWidget *host, std::function<QFont()> font);

    void setText(const std::optional<QString> &text) { m_text = text; }
    const std::optional<QString> &text() const { return m_text; }
    bool isHovered() const { return m_hovered; }
    // Hovered and with a text.
    bool isShown() const { return m_hovered && m_text.has_value(); }
    // True when the room the caption takes changed.
    bool setHovered(bool hovered);
    // The room above the media, spacing included; 0 while hidden.
    int height() const;
    // Draws the line at `top` across the host's width.
    void paint(QPainter &painter, const QColor &color, int top) const;

private:
    QWidget *m_host;
    std::function<QFont()> m_font;
    std::optional<QString> m_text;
    bool m_hovered = false;
    AnimatedValue *m_opacity;
};

} // namespace tessaly
