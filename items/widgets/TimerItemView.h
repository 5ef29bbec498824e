#pragma once

#include "items/TimerRun.h"
#include "storage/NoteItem.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>


namespace tessaly {

class ItemViewContext;

// A timer or looping timer as a live countdown card: the timer symbol (a
// repeat symbol when it loops), the time left in the current phase in
// seven-segment digits, the phase's name, and one dot per phase when there
// are several. It counts from the moment it is first shown, on the shared
// tick of the context, and keeps that start for as long as it lives: a new
// text (an edited timer) does not restart it. A text that names no
// countable phases shows "Invalid duration: " and the text instead, in the
// error colour, on the same card.
//
// It draws everything itself, so that a tick costs a look at the clock and
// one repaint.
class TimerItemView : public QWidget {
    Q_OBJECT
public:
    TimerItemView(ItemViewContext &context, QWidget *parent = nullptr);
    ~TimerItemView() override;

    void setItem(const NoteItem &item, bool loops);
    const NoteItem &item() const { return m_item; }
    bool loops() const { return m_loops; }

    // The face as drawn now.
    const TimerRun::Face &face() const { return m_face; }
    // The countdown and the phase name, or the invalid text.
    QString shownText() const;
    // When the countdown started; none until first shown.
    std::optional<QDateTime> startDate() const { return m_start; }
    bool isTicking() const { return m_subscribed; }
    // The dots' colours as drawn now: while a phase change fades (0.2 s),
    // a blend from the previous face's colours.
    QList<QColor> dotColors() const;
    // The running fade of the dots, if one ever ran.
    QVariantAnimation *dotFade() const { return m_dotFade.data(); }

    // Where the dots and the phase name are drawn now: the name wraps in
    // what the icon, countdown and dots leave of the card's width (at least
    // half of what the icon and countdown leave), and the dots wrap into
    // rows in the rest.
    QList<QRectF> dotRects() const;
    QRectF phaseNameRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Reads the clock; repaints when the face changed.
    void tick();
    void restyle();
    void updateSubscription();
    struct Layout {
        QRectF icon;
        QRectF countdown;
        QRectF name;
        QList<QRectF> dots;
    };
    // The row laid out in the card's content box.
    Layout layoutIn(const QRectF &content) const;
    double fontSize() const;
    QFont invalidFont() const;
    QFont digitsFont() const;
    QFont nameFont() const;
    int contentHeight(int contentWidth) const;

    ItemViewContext &m_context;
    NoteItem m_item;
    bool m_loops = false;
    bool m_hasItem = false;
    std::optional<QList<Phase>> m_phases;
    std::optional<QDateTime> m_start;
    TimerRun::Face m_face;
    bool m_subscribed = false;
    // The dots' colours blend from the previous face's over 0.2 s.
    QList<ThemeRoles::Role> m_previousDots;
    QPointer<QVariantAnimation> m_dotFade;
    qreal m_dotBlend = 1.0;
};

} // namespace tessaly
