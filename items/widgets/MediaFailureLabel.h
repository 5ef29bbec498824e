#pragma once

#include <QWidget>

namespace tessaly {

class ItemViewContext;

// What a media item shows when its picture or video cannot be had: a
// symbol and a short text ("Failed to load image", "Failed to load video")
// in the theme's secondary colour, at the rendered font size. It answers no
// click.
class MediaFailureLabel : public QWidget {
    Q_OBJECT
public:
    MediaFailureLabel(ItemViewContext &context, const QString &symbol, const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QString &symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    ItemViewContext &m_context;
    QString m_symbol;
    QString m_text;
};

} // namespace tessaly
