#include "PreviewStyle.h"

#include "TessalyCore/CalloutColorPalette.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

QColor PreviewStyle::codeBackground(bool isDark)
{
    return TextStyles::withOpacity(TextStyles::secondaryBase(isDark), 0.08);
}

QColor PreviewStyle::calloutBase(const QString &paletteColorId, bool isDark)
{
    return TextStyles::toQColor(CalloutColorPalette::entry(paletteColorId).baseColor(isDark));
}

QImage PreviewStyle::symbol(const QString &name, const QColor &color, qreal size, qreal devicePixelRatio)
{
    const int side = qRound(size * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF box(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    const qreal stroke = std::max<qreal>(1.0, s * 0.09);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    if (name == QLatin1String("circle")) {
        p.setPen(pen);
        p.drawEllipse(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    } else if (name == QLatin1String("checkmark.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        // The tick is cut out of the disc, as in the filled system symbol.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QPainterPath tick;
        tick.moveTo(s * 0.30, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.66);
        tick.lineTo(s * 0.71, s * 0.36);
        p.strokePath(tick, QPen(Qt::black, stroke * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else if (name == QLatin1String("timer")) {
        p.setPen(pen);
        const QRectF face = box.adjusted(stroke, stroke * 1.6, -stroke, 0);
        p.drawEllipse(face);
        const QPointF centre = face.center();
        p.drawLine(centre, QPointF(centre.x() + face.width() * 0.22, centre.y() - face.height() * 0.22));
        p.drawLine(QPointF(centre.x() - s * 0.1, box.top()), QPointF(centre.x() + s * 0.1, box.top()));
    } else if (name == QLatin1String("photo")) {
        p.setPen(pen);
        const QRectF frame = box.adjusted(0, s * 0.12, 0, -s * 0.12);
        p.drawRoundedRect(frame, s * 0.1, s * 0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(frame.left() + frame.width() * 0.32, frame.top() + frame.height() * 0.32),
                      s * 0.07, s * 0.07);
        QPolygonF hill;
        hill << QPointF(frame.left() + stroke, frame.bottom() - stroke)
             << QPointF(frame.left() + frame.width() * 0.45, frame.top() + frame.height() * 0.45)
             << QPointF(frame.right() - stroke, frame.bottom() - stroke);
        p.drawPolygon(hill);
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPolygonF triangle;
        triangle << QPointF(s * 0.5, box.top()) << QPointF(box.right(), box.bottom() - s * 0.04)
                 << QPointF(box.left(), box.bottom() - s * 0.04);
        p.drawPolygon(triangle);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.5, s * 0.38), QPointF(s * 0.5, s * 0.62));
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
    } else if (name == QLatin1String("questionmark.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QFont f = TextStyles::font(s * 0.7, QFont::Bold);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == QLatin1String("text.quote")) {
        p.setPen(pen);
        for (qreal y : {0.3, 0.5, 0.7})
            p.drawLine(QPointF(s * 0.42, s * y), QPointF(box.right(), s * y));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(s * 0.2, s * 0.38), s * 0.09, s * 0.09);
        p.drawRect(QRectF(s * 0.11, s * 0.38, s * 0.06, s * 0.2));
    } else if (name == QLatin1String("star.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal r = (i % 2 == 0 ? 0.47 : 0.2) * s;
            const qreal a = M_PI / 2 + i * M_PI / 5;
            star << QPointF(s * 0.5 + r * std::cos(a), s * 0.52 - r * std::sin(a));
        }
        p.drawPolygon(star);
    } else if (name == QLatin1String("chevron.right")) {
        p.setPen(QPen(color, stroke * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF chevron;
        chevron << QPointF(s * 0.36, s * 0.16) << QPointF(s * 0.66, s * 0.5) << QPointF(s * 0.36, s * 0.84);
        p.drawPolyline(chevron);
    } else if (name == QLatin1String("sidebar.left")) {
        p.setPen(pen);
        const QRectF frame = box.adjusted(0, s * 0.12, 0, -s * 0.12);
        p.drawRoundedRect(frame, s * 0.12, s * 0.12);
        p.drawLine(QPointF(frame.left() + frame.width() * 0.36, frame.top()),
                   QPointF(frame.left() + frame.width() * 0.36, frame.bottom()));
    } else if (name == QLatin1String("doc.on.doc")) {
        p.setPen(pen);
        p.drawRoundedRect(QRectF(s * 0.34, s * 0.08, s * 0.52, s * 0.62), s * 0.08, s * 0.08);
        p.setBrush(Qt::NoBrush);
        QPainterPath back;
        back.moveTo(s * 0.24, s * 0.3);
        back.lineTo(s * 0.14, s * 0.3);
        back.lineTo(s * 0.14, s * 0.92);
        back.lineTo(s * 0.62, s * 0.92);
        back.lineTo(s * 0.62, s * 0.8);
        p.drawPath(back);
    } else if (name == QLatin1String("doc.text") || name == QLatin1String("note.text.badge.plus")) {
        p.setPen(pen);
        p.drawRoundedRect(QRectF(s * 0.2, s * 0.08, s * 0.6, s * 0.84), s * 0.08, s * 0.08);
        for (qreal y : {0.34, 0.5, 0.66})
            p.drawLine(QPointF(s * 0.34, s * y), QPointF(s * 0.66, s * y));
        if (name == QLatin1String("note.text.badge.plus")) {
            p.drawLine(QPointF(s * 0.78, s * 0.62), QPointF(s * 0.78, s * 0.94));
            p.drawLine(QPointF(s * 0.62, s * 0.78), QPointF(s * 0.94, s * 0.78));
        }
    } else if (name == QLatin1String("folder")) {
        p.setPen(pen);
        QPainterPath folder;
        folder.moveTo(box.left(), s * 0.3);
        folder.lineTo(box.left(), box.bottom() - s * 0.1);
        folder.lineTo(box.right(), box.bottom() - s * 0.1);
        folder.lineTo(box.right(), s * 0.32);
        folder.lineTo(s * 0.5, s * 0.32);
        folder.lineTo(s * 0.4, s * 0.2);
        folder.lineTo(box.left(), s * 0.2);
        folder.closeSubpath();
        p.drawPath(folder);
    } else if (name == QLatin1String("square.and.arrow.up") || name == QLatin1String("square.and.pencil")) {
        p.setPen(pen);
        QPainterPath tray;
        tray.moveTo(s * 0.34, s * 0.4);
        tray.lineTo(s * 0.16, s * 0.4);
        tray.lineTo(s * 0.16, s * 0.92);
        tray.lineTo(s * 0.84, s * 0.92);
        tray.lineTo(s * 0.84, s * 0.4);
        tray.lineTo(s * 0.66, s * 0.4);
        p.drawPath(tray);
        if (name == QLatin1String("square.and.arrow.up")) {
            p.drawLine(QPointF(s * 0.5, s * 0.08), QPointF(s * 0.5, s * 0.62));
            p.drawLine(QPointF(s * 0.34, s * 0.24), QPointF(s * 0.5, s * 0.08));
            p.drawLine(QPointF(s * 0.66, s * 0.24), QPointF(s * 0.5, s * 0.08));
        } else {
            p.drawLine(QPointF(s * 0.42, s * 0.6), QPointF(s * 0.86, s * 0.12));
        }
    } else if (name == QLatin1String("circle.hexagongrid")) {
        p.setPen(pen);
        p.drawEllipse(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF &dot : {QPointF(0.5, 0.3), QPointF(0.33, 0.5), QPointF(0.67, 0.5), QPointF(0.5, 0.7)})
            p.drawEllipse(QPointF(s * dot.x(), s * dot.y()), s * 0.07, s * 0.07);
    } else if (name == QLatin1String("pawprint")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(s * 0.5, s * 0.66), s * 0.2, s * 0.17);
        for (const QPointF &toe : {QPointF(0.22, 0.42), QPointF(0.38, 0.24), QPointF(0.62, 0.24), QPointF(0.78, 0.42)})
            p.drawEllipse(QPointF(s * toe.x(), s * toe.y()), s * 0.08, s * 0.1);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
    }
    return image;
}

} // namespace tessaly
