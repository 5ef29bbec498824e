/*
 * Draws named symbols into transparent square images and supplies the code background and callout
 * base colours. A symbol request sets up the image, the painter and a pen whose width follows the
 * size, then picks a drawing by name. Some drawings work directly in logical pixels inside a chain
 * of comparisons; the others come from a table of functions that draw on a unit square under a
 * scaled painter. Holes in filled symbols are made with the Clear composition mode, so they are
 * transparent and not painted in some background colour. An unknown name ends in a plain disc.
 */
#include "PreviewStyle.h"

#include "TessalyCore/CalloutColorPalette.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <QHash>

#include <cmath>
#include <functional>

namespace tessaly {

// The colour is mostly transparent, so a code block takes on the tone of whatever lies behind it.
QColor PreviewStyle::codeBackground(bool isDark)
{
    return TextStyles::withOpacity(TextStyles::secondaryBase(isDark), 0.08);
}

// Returns the palette entry's colour for the scheme without a tint; PreviewRowModel uses it as the
// accent and lowers its alpha itself for the card background.
QColor PreviewStyle::calloutBase(const QString &paletteColorId, bool isDark)
{
    return TextStyles::toQColor(CalloutColorPalette::entry(paletteColorId).baseColor(isDark));
}


namespace {

// The symbols drawn on a unit square (0 to 1 each way, y down) with a
// painter scaled to the image: outline symbols stroke with `pen`, filled
// ones fill with `fill`. Cut-outs clear what lies beneath.
using UnitSymbol = void (*)(QPainter &p, const QPen &pen, const QColor &fill);

// Clear mode makes the covered pixels transparent whatever colour is drawn, so only the geometry
// of the shape counts. The callback starts with the pen and brush in force at the call, and an
// active pen widens the hole by its stroke. Save and restore bring back the composition mode as
// well as any pen or brush the callback sets, so the caller continues with its own state.
void cut(QPainter &p, const std::function<void()> &draw)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    draw();
    p.restore();
}

// Gives a path so that it can go to fillPath, which leaves the painter's pen and brush out of
// account.
QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// The two halves mirror each other about x = 0.5: a control point at 0.04 on the left has its
// partner at 0.96 on the right. Moving one means moving the other to 1 - x.
QPainterPath heartPath()
{
    QPainterPath path;
    path.moveTo(0.5, 0.88);
    path.cubicTo(0.1, 0.6, 0.04, 0.4, 0.12, 0.26);
    path.cubicTo(0.22, 0.1, 0.44, 0.12, 0.5, 0.3);
    path.cubicTo(0.56, 0.12, 0.78, 0.1, 0.88, 0.26);
    path.cubicTo(0.96, 0.4, 0.9, 0.6, 0.5, 0.88);
    return path;
}

// A quadratic curve goes only halfway to its control point. With controls at y 0.05 and 0.95 the
// lids reach 0.275 and 0.725, which leaves room for a pupil of radius 0.13 around the centre.
QPainterPath eyePath()
{
    QPainterPath path;
    path.moveTo(0.06, 0.5);
    path.quadTo(0.5, 0.05, 0.94, 0.5);
    path.quadTo(0.5, 0.95, 0.06, 0.5);
    return path;
}

// The last curve ends on the starting point, so the contour is closed and the same path serves for
// both the outline and the filled symbol.
QPainterPath birdPath()
{
    QPainterPath path;
    path.moveTo(0.08, 0.55);
    path.cubicTo(0.2, 0.75, 0.45, 0.82, 0.62, 0.72);
    path.lineTo(0.8, 0.86);
    path.lineTo(0.74, 0.62);
    path.cubicTo(0.86, 0.5, 0.86, 0.32, 0.76, 0.22);
    path.lineTo(0.94, 0.2);
    path.lineTo(0.74, 0.14);
    path.cubicTo(0.62, 0.1, 0.52, 0.2, 0.52, 0.34);
    path.cubicTo(0.4, 0.48, 0.2, 0.48, 0.08, 0.55);
    return path;
}

// A palm, four upright fingers and a sideways thumb. Each finger is 0.5 long and runs down past
// the palm's top edge at 0.44. The first starts at 0.26 and the others at 0.1; the exact
// comparison with 0.24 holds because x comes from the same literal, so change both together.
QPainterPath handPath()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0.22, 0.44, 0.6, 0.5), 0.18, 0.18);
    for (qreal x : {0.24, 0.38, 0.52, 0.66})
        path.addRoundedRect(QRectF(x, x == 0.24 ? 0.26 : 0.1, 0.12, 0.5), 0.06, 0.06);
    path.addRoundedRect(QRectF(0.06, 0.5, 0.3, 0.12), 0.06, 0.06);
    return path.simplified();
}

// Mirrored about x = 0.5. Closing the subpath draws the last edge, from the upper left corner back
// to the top point.
QPainterPath shieldPath()
{
    QPainterPath path;
    path.moveTo(0.5, 0.06);
    path.lineTo(0.86, 0.2);
    path.cubicTo(0.86, 0.6, 0.7, 0.82, 0.5, 0.94);
    path.cubicTo(0.3, 0.82, 0.14, 0.6, 0.14, 0.2);
    path.closeSubpath();
    return path;
}

// The outer edge runs clockwise from the tip down to the base and up to (0.34, 0.26). The last two
// curves then dip inwards to (0.44, 0.52) and return to the tip, which forms the notch between the
// two tongues.
QPainterPath flamePath()
{
    QPainterPath path;
    path.moveTo(0.5, 0.05);
    path.cubicTo(0.55, 0.3, 0.85, 0.4, 0.82, 0.66);
    path.cubicTo(0.8, 0.86, 0.64, 0.95, 0.5, 0.95);
    path.cubicTo(0.3, 0.95, 0.16, 0.82, 0.18, 0.62);
    path.cubicTo(0.2, 0.46, 0.32, 0.4, 0.34, 0.26);
    path.cubicTo(0.44, 0.34, 0.46, 0.44, 0.44, 0.52);
    path.cubicTo(0.58, 0.4, 0.54, 0.2, 0.5, 0.05);
    return path;
}

// The open box under the share and save arrows.
QPainterPath trayPath()
{
    // The path stays open between x 0.34 and 0.66 so that an arrow shaft at x 0.5 can pass
    // through. It has to be drawn without a brush, because filling would close the gap.
    QPainterPath box;
    box.moveTo(0.34, 0.4);
    box.lineTo(0.18, 0.4);
    box.lineTo(0.18, 0.92);
    box.lineTo(0.82, 0.92);
    box.lineTo(0.82, 0.4);
    box.lineTo(0.66, 0.4);
    return box;
}

// A filled landscape card with a shape cut out of it (the media symbols).
void cutOutOfCard(QPainter &p, const QColor &fill, const std::function<void()> &shape)
{
    // The card covers x 0.06 to 0.94 and y 0.18 to 0.82. A shape passed in shows as a hole only
    // where it lies inside these bounds.
    p.fillPath(roundedRect(0.06, 0.18, 0.88, 0.64, 0.1), fill);
    cut(p, [&] {
        p.setPen(Qt::NoPen);
        // Black is arbitrary, since Clear ignores the colour. What matters is that a brush is set
        // and the pen is off, so that shapes are cut at their exact size.
        p.setBrush(Qt::black);
        shape();
    });
}

// Draws nothing itself. It puts the painter into outline mode, so closed shapes drawn afterwards
// stay hollow until a brush is set. Drawings that add solid details switch to no pen and a fill
// brush after their outlines.
void envelope(QPainter &p, const QPen &pen)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

const QHash<QString, UnitSymbol> &unitSymbols()
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The values are plain function pointers, which means a lambda added
    // here must not capture anything; whatever it needs has to arrive through the three
    // parameters. All coordinates and pen widths are in unit-square terms.
    static const QHash<QString, UnitSymbol> table{
        {QStringLiteral("line.3.horizontal"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             p.setPen(pen);
             for (qreal y : {0.28, 0.5, 0.72})
                 p.drawLine(QPointF(0.12, y), QPointF(0.88, y));
         }},
        {QStringLiteral("list.bullet"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(pen);
             for (qreal y : {0.26, 0.5, 0.74})
                 p.drawLine(QPointF(0.34, y), QPointF(0.9, y));
             // The pen goes off before the dots, so their radius is exactly 0.07 and does not grow
             // by half a stroke.
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             for (qreal y : {0.26, 0.5, 0.74})
                 p.drawEllipse(QPointF(0.14, y), 0.07, 0.07);
         }},
        // Two arrows chasing each other round a rounded loop: a looping timer.
        {QStringLiteral("repeat"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             // The lower half is the upper one turned by 180 degrees: each point (x, y) has its
             // partner at (1 - x, 1 - y). The line stops at x 0.76, inside the arrowhead that
             // spans 0.68 to 0.9, so its round end does not stick out past the tip.
             QPainterPath top;
             top.moveTo(0.12, 0.56);
             top.lineTo(0.12, 0.44);
             top.quadTo(0.12, 0.26, 0.3, 0.26);
             top.lineTo(0.76, 0.26);
             p.drawPath(top);
             QPainterPath bottom;
             bottom.moveTo(0.88, 0.44);
             bottom.lineTo(0.88, 0.56);
             bottom.quadTo(0.88, 0.74, 0.7, 0.74);
             bottom.lineTo(0.24, 0.74);
             p.drawPath(bottom);
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.68, 0.12), QPointF(0.9, 0.26), QPointF(0.68, 0.4)});
             p.drawPolygon(QPolygonF{QPointF(0.32, 0.6), QPointF(0.1, 0.74), QPointF(0.32, 0.88)});
         }},
        {QStringLiteral("checkmark"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             p.setPen(pen);
             p.drawPolyline(QPolygonF{QPointF(0.14, 0.52), QPointF(0.4, 0.78), QPointF(0.86, 0.22)});
         }},
        {QStringLiteral("xmark"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             p.setPen(pen);
             p.drawLine(QPointF(0.2, 0.2), QPointF(0.8, 0.8));
             p.drawLine(QPointF(0.8, 0.2), QPointF(0.2, 0.8));
         }},
        {QStringLiteral("xmark.circle"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
             p.drawLine(QPointF(0.36, 0.36), QPointF(0.64, 0.64));
             p.drawLine(QPointF(0.64, 0.36), QPointF(0.36, 0.64));
         }},
        {QStringLiteral("folder.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.06, 0.2), QPointF(0.4, 0.2), QPointF(0.5, 0.3), QPointF(0.94, 0.3),
                                     QPointF(0.94, 0.84), QPointF(0.06, 0.84)});
         }},
        {QStringLiteral("chevron.down"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             p.setPen(pen);
             // A polyline is left open, unlike drawPolygon, which would join the two upper ends.
             p.drawPolyline(QPolygonF{QPointF(0.16, 0.34), QPointF(0.5, 0.68), QPointF(0.84, 0.34)});
         }},
        {QStringLiteral("chevron.up"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             p.setPen(pen);
             p.drawPolyline(QPolygonF{QPointF(0.16, 0.66), QPointF(0.5, 0.32), QPointF(0.84, 0.66)});
         }},
        {QStringLiteral("plus.circle"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
             p.drawLine(QPointF(0.5, 0.3), QPointF(0.5, 0.7));
             p.drawLine(QPointF(0.3, 0.5), QPointF(0.7, 0.5));
         }},
        {QStringLiteral("eye"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawPath(eyePath());
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.5, 0.5), 0.13, 0.13);
         }},
        {QStringLiteral("eye.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.fillPath(eyePath(), fill);
             cut(p, [&] { p.drawEllipse(QPointF(0.5, 0.5), 0.17, 0.17); });
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.5, 0.5), 0.1, 0.1);
         }},
        {QStringLiteral("eye.slash"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawPath(eyePath());
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.5, 0.5), 0.13, 0.13);
             // The order matters here: eye, then gap, then slash. The wide pen clears 2.4 pen
             // widths along the slash and the normal pen puts one back, which leaves a clear band
             // of 0.7 pen widths on either side to separate the slash from the eye.
             QPen wide = pen;
             wide.setWidthF(pen.widthF() * 2.4);
             cut(p, [&] {
                 p.setPen(wide);
                 p.drawLine(QPointF(0.14, 0.1), QPointF(0.86, 0.9));
             });
             // Needed because the cut has restored the state from before it, in which the pen was
             // off.
             p.setPen(pen);
             p.drawLine(QPointF(0.14, 0.1), QPointF(0.86, 0.9));
         }},
        {QStringLiteral("bird"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawPath(birdPath());
         }},
        {QStringLiteral("bird.fill"), [](QPainter &p, const QPen &, const QColor &fill) { p.fillPath(birdPath(), fill); }},
        {QStringLiteral("arrow.up.to.line"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             // The head's middle point is the upper end of the shaft, at y 0.3, so the arrow stops
             // short of the bar at y 0.12 and the two stay apart.
             p.setPen(pen);
             p.drawLine(QPointF(0.16, 0.12), QPointF(0.84, 0.12));
             p.drawLine(QPointF(0.5, 0.3), QPointF(0.5, 0.9));
             p.drawPolyline(QPolygonF{QPointF(0.26, 0.54), QPointF(0.5, 0.3), QPointF(0.74, 0.54)});
         }},
        {QStringLiteral("arrow.down.to.line"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             p.setPen(pen);
             p.drawLine(QPointF(0.16, 0.88), QPointF(0.84, 0.88));
             p.drawLine(QPointF(0.5, 0.1), QPointF(0.5, 0.7));
             p.drawPolyline(QPolygonF{QPointF(0.26, 0.46), QPointF(0.5, 0.7), QPointF(0.74, 0.46)});
         }},
        {QStringLiteral("paintbrush"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(pen);
             // The handle ends at (0.46, 0.54), on the straight edge that closes the tip between
             // (0.5, 0.58) and (0.42, 0.5), so stroke and fill join without a gap.
             p.drawLine(QPointF(0.88, 0.12), QPointF(0.46, 0.54));
             QPainterPath tip;
             tip.moveTo(0.42, 0.5);
             tip.cubicTo(0.22, 0.5, 0.22, 0.7, 0.16, 0.86);
             tip.cubicTo(0.36, 0.86, 0.52, 0.78, 0.5, 0.58);
             tip.closeSubpath();
             p.fillPath(tip, fill);
         }},
        {QStringLiteral("number.square"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.16, 0.16);
             // The four inner strokes are thinner than the frame, which keeps the openings between
             // them from closing up at small sizes. The two upright ones lean by 0.06 from top to
             // bottom.
             QPen thin = pen;
             thin.setWidthF(pen.widthF() * 0.8);
             p.setPen(thin);
             p.drawLine(QPointF(0.42, 0.26), QPointF(0.36, 0.74));
             p.drawLine(QPointF(0.64, 0.26), QPointF(0.58, 0.74));
             p.drawLine(QPointF(0.26, 0.4), QPointF(0.76, 0.4));
             p.drawLine(QPointF(0.24, 0.6), QPointF(0.74, 0.6));
         }},
        {QStringLiteral("keyboard"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.05, 0.22, 0.9, 0.56), 0.1, 0.1);
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             // Keys are 0.07 wide at a pitch of 0.14, so the last of the five columns spans 0.73
             // to 0.8. The rows start at y 0.33 and 0.46, and the long bar below them at 0.6.
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 5; ++col)
                     p.drawRect(QRectF(0.17 + col * 0.14, 0.33 + row * 0.13, 0.07, 0.07));
             p.drawRect(QRectF(0.3, 0.6, 0.4, 0.07));
         }},
        {QStringLiteral("externaldrive"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.06, 0.3, 0.88, 0.4), 0.1, 0.1);
             p.drawLine(QPointF(0.06, 0.5), QPointF(0.94, 0.5));
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.78, 0.6), 0.04, 0.04);
         }},
        {QStringLiteral("hand.raised"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawPath(handPath());
         }},
        {QStringLiteral("hand.raised.fill"), [](QPainter &p, const QPen &, const QColor &fill) { p.fillPath(handPath(), fill); }},
        {QStringLiteral("info.circle"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
             // The stem runs from 0.46 to 0.72 and the dot sits above it at 0.31. The dot is
             // filled without a pen, so its radius of 0.06 does not depend on the stroke.
             p.drawLine(QPointF(0.5, 0.46), QPointF(0.5, 0.72));
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.5, 0.31), 0.06, 0.06);
         }},
        {QStringLiteral("questionmark.circle"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
             QPainterPath hook;
             // Two curves form the hook, which ends at y 0.6. The dot begins at 0.69, which leaves
             // a gap even after the round pen end is added.
             hook.moveTo(0.36, 0.38);
             hook.cubicTo(0.36, 0.2, 0.66, 0.2, 0.64, 0.38);
             hook.cubicTo(0.63, 0.5, 0.5, 0.48, 0.5, 0.6);
             p.drawPath(hook);
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.5, 0.74), 0.05, 0.05);
         }},
        {QStringLiteral("gearshape"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             QPainterPath gear;
             // The tooth is built around the origin, pointing up, and spans 0.26 to 0.46 from the
             // centre. The transform rotates it first and then moves it to the middle of the
             // square. For i = 2 the angle is 90 degrees, and the tooth points right with its
             // outer edge at x 0.96.
             for (int i = 0; i < 8; ++i) {
                 QTransform t;
                 t.translate(0.5, 0.5);
                 t.rotate(i * 45);
                 QPainterPath tooth;
                 tooth.addRect(QRectF(-0.08, -0.46, 0.16, 0.2));
                 gear.addPath(t.map(tooth));
             }
             gear.addEllipse(QPointF(0.5, 0.5), 0.32, 0.32);
             p.fillPath(gear.simplified(), fill);
             cut(p, [&] { p.drawEllipse(QPointF(0.5, 0.5), 0.13, 0.13); });
             Q_UNUSED(pen);
         }},
        {QStringLiteral("square.and.pencil"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             QPainterPath box;
             // The outline stops at (0.5, 0.16) and (0.84, 0.52), which leaves the upper right
             // corner open for the pencil stroke.
             box.moveTo(0.5, 0.16);
             box.lineTo(0.16, 0.16);
             box.lineTo(0.16, 0.86);
             box.lineTo(0.84, 0.86);
             box.lineTo(0.84, 0.52);
             p.drawPath(box);
             p.drawLine(QPointF(0.88, 0.1), QPointF(0.44, 0.54));
         }},
        {QStringLiteral("pencil"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             QPolygonF body{QPointF(0.72, 0.1), QPointF(0.9, 0.28), QPointF(0.34, 0.84), QPointF(0.12, 0.9),
                            QPointF(0.16, 0.66)};
             p.drawPolygon(body);
         }},
        {QStringLiteral("square.and.arrow.up"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawPath(trayPath());
             // The shaft goes down to 0.62, through the opening in the tray and past its upper
             // edge at 0.4. The save symbol uses the same tray and shaft and differs only in
             // having the arrowhead at the lower end.
             p.drawLine(QPointF(0.5, 0.08), QPointF(0.5, 0.62));
             p.drawPolyline(QPolygonF{QPointF(0.32, 0.24), QPointF(0.5, 0.08), QPointF(0.68, 0.24)});
         }},
        {QStringLiteral("square.and.arrow.down"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawPath(trayPath());
             p.drawLine(QPointF(0.5, 0.08), QPointF(0.5, 0.62));
             p.drawPolyline(QPolygonF{QPointF(0.32, 0.46), QPointF(0.5, 0.62), QPointF(0.68, 0.46)});
         }},
        {QStringLiteral("pin"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawEllipse(QRectF(0.3, 0.08, 0.4, 0.4));
             p.drawLine(QPointF(0.5, 0.48), QPointF(0.5, 0.94));
         }},
        {QStringLiteral("pin.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QRectF(0.28, 0.06, 0.44, 0.44));
             // The head was drawn with the pen off, so the pen has to be set again or the needle
             // would not appear.
             p.setPen(pen);
             p.drawLine(QPointF(0.5, 0.48), QPointF(0.5, 0.94));
         }},
        {QStringLiteral("trash"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawLine(QPointF(0.12, 0.22), QPointF(0.88, 0.22));
             p.drawLine(QPointF(0.38, 0.1), QPointF(0.62, 0.1));
             // The can is an open polyline whose two ends lie on the lid line at y 0.22, so that
             // line is not stroked twice.
             p.drawPolyline(QPolygonF{QPointF(0.2, 0.22), QPointF(0.26, 0.92), QPointF(0.74, 0.92), QPointF(0.8, 0.22)});
         }},
        // A path that goes left and turns back down: undo, restore.
        {QStringLiteral("arrow.uturn.backward"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             QPainterPath turn;
             // The line starts at x 0.3, inside the arrowhead that spans 0.06 to 0.34, so the two
             // join without a gap. The single curve on the right turns the path back at the lower
             // level, y 0.84.
             turn.moveTo(0.3, 0.3);
             turn.lineTo(0.62, 0.3);
             turn.cubicTo(0.98, 0.3, 0.98, 0.84, 0.62, 0.84);
             turn.lineTo(0.36, 0.84);
             p.drawPath(turn);
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.34, 0.1), QPointF(0.06, 0.3), QPointF(0.34, 0.5)});
         }},
        {QStringLiteral("printer"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.08, 0.34, 0.84, 0.38), 0.08, 0.08);
             p.drawRect(QRectF(0.26, 0.1, 0.48, 0.24));
             p.drawRect(QRectF(0.26, 0.58, 0.48, 0.32));
         }},
        {QStringLiteral("sidebar.left"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.06, 0.16, 0.88, 0.68), 0.1, 0.1);
             p.drawLine(QPointF(0.36, 0.16), QPointF(0.36, 0.84));
         }},
        {QStringLiteral("rectangle.righthalf.inset.filled"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.06, 0.16, 0.88, 0.68), 0.1, 0.1);
             // fillRect takes its own colour, so the hollow brush set for the frame need not be
             // changed.
             p.fillRect(QRectF(0.52, 0.28, 0.3, 0.44), fill);
         }},
        {QStringLiteral("doc.on.doc"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.3, 0.08, 0.56, 0.66), 0.08, 0.08);
             // Only the visible part of the rear sheet is drawn. It starts on the front sheet's
             // left edge at (0.3, 0.26) and ends on its bottom edge at (0.68, 0.74), so no hidden
             // lines have to be cleared. If the front sheet moves, both ends must follow.
             p.drawPolyline(QPolygonF{QPointF(0.3, 0.26), QPointF(0.14, 0.26), QPointF(0.14, 0.92),
                                      QPointF(0.68, 0.92), QPointF(0.68, 0.74)});
         }},
        {QStringLiteral("doc.richtext"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.16, 0.06, 0.68, 0.88), 0.08, 0.08);
             for (qreal y : {0.3, 0.48, 0.66})
                 p.drawLine(QPointF(0.3, y), QPointF(0.7, y));
         }},
        {QStringLiteral("plus.magnifyingglass"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             // The lens has its centre at 0.37 and a radius of 0.29, so its edge on the diagonal
             // lies near 0.575 and the handle starts just outside it. The plus is centred on the
             // same 0.37.
             p.drawEllipse(QRectF(0.08, 0.08, 0.58, 0.58));
             p.drawLine(QPointF(0.6, 0.6), QPointF(0.9, 0.9));
             p.drawLine(QPointF(0.37, 0.24), QPointF(0.37, 0.5));
             p.drawLine(QPointF(0.24, 0.37), QPointF(0.5, 0.37));
         }},
        {QStringLiteral("minus.magnifyingglass"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawEllipse(QRectF(0.08, 0.08, 0.58, 0.58));
             p.drawLine(QPointF(0.6, 0.6), QPointF(0.9, 0.9));
             p.drawLine(QPointF(0.24, 0.37), QPointF(0.5, 0.37));
         }},
        {QStringLiteral("film"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.16, 0.1, 0.68, 0.8), 0.06, 0.06);
             p.drawLine(QPointF(0.32, 0.1), QPointF(0.32, 0.9));
             p.drawLine(QPointF(0.68, 0.1), QPointF(0.68, 0.9));
             p.drawLine(QPointF(0.32, 0.5), QPointF(0.68, 0.5));
             // The short ticks join the outer edge to the inner line on each side and mark off the
             // perforations.
             for (qreal y : {0.3, 0.5, 0.7}) {
                 p.drawLine(QPointF(0.16, y), QPointF(0.32, y));
                 p.drawLine(QPointF(0.68, y), QPointF(0.84, y));
             }
         }},
        // A strip of film, solid, its perforations cut out.
        {QStringLiteral("film.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.fillPath(roundedRect(0.16, 0.1, 0.68, 0.8, 0.06), fill);
             cut(p, [&] {
                 p.setPen(Qt::NoPen);
                 p.setBrush(Qt::black);
                 // With y as 0.2 the hole runs from 0.15 to 0.23. The holes lie 0.04 inside the
                 // strip's edges on both sides, and the two large openings between them are the
                 // picture frames.
                 for (qreal y : {0.2, 0.4, 0.6, 0.8}) {
                     p.drawRect(QRectF(0.2, y - 0.05, 0.08, 0.08));
                     p.drawRect(QRectF(0.72, y - 0.05, 0.08, 0.08));
                 }
                 p.drawRect(QRectF(0.36, 0.16, 0.28, 0.3));
                 p.drawRect(QRectF(0.36, 0.54, 0.28, 0.3));
             });
         }},
        // A picture with a warning badge: a picture that did not load.
        {QStringLiteral("photo.badge.exclamationmark"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             // The frame is left open at the lower right to make room for the badge. Its bottom
             // edge runs just into the disc, and its right edge stops above it at y 0.46. The
             // rounded look of the corners comes from short diagonal segments.
             p.drawPolyline(QPolygonF{QPointF(0.6, 0.78), QPointF(0.14, 0.78), QPointF(0.08, 0.72), QPointF(0.08, 0.28),
                                      QPointF(0.14, 0.22), QPointF(0.8, 0.22), QPointF(0.86, 0.28), QPointF(0.86, 0.46)});
             p.drawPolyline(QPolygonF{QPointF(0.14, 0.7), QPointF(0.36, 0.46), QPointF(0.56, 0.64)});
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.3, 0.36), 0.05, 0.05);
             p.drawEllipse(QPointF(0.78, 0.72), 0.2, 0.2);
             cut(p, [&] {
                 // The pen is still off from the disc, so only the brush needs setting. Bar and
                 // dot are both centred on x 0.78, the centre of the disc.
                 p.setBrush(Qt::black);
                 p.drawRoundedRect(QRectF(0.755, 0.6, 0.05, 0.15), 0.02, 0.02);
                 p.drawEllipse(QPointF(0.78, 0.83), 0.03, 0.03);
             });
         }},
        // A globe with a back chevron: web media held back.
        {QStringLiteral("globe.badge.chevron.backward"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             // The globe sits left of the middle and ends at x 0.76, which keeps it clear of the
             // chevron that starts at 0.84.
             p.drawEllipse(QPointF(0.42, 0.5), 0.34, 0.34);
             p.drawEllipse(QPointF(0.42, 0.5), 0.14, 0.34);
             p.drawLine(QPointF(0.08, 0.5), QPointF(0.76, 0.5));
             p.drawPolyline(QPolygonF{QPointF(0.96, 0.62), QPointF(0.84, 0.74), QPointF(0.96, 0.86)});
         }},
        // Two arrows out to opposite corners: full screen.
        {QStringLiteral("arrow.up.left.and.arrow.down.right"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             // Each shaft starts at the corner of its arrowhead. The second arrow is the first one
             // turned by 180 degrees about the centre, so the coordinates pair up as x and 1 - x.
             p.drawLine(QPointF(0.14, 0.14), QPointF(0.42, 0.42));
             p.drawPolyline(QPolygonF{QPointF(0.14, 0.4), QPointF(0.14, 0.14), QPointF(0.4, 0.14)});
             p.drawLine(QPointF(0.86, 0.86), QPointF(0.58, 0.58));
             p.drawPolyline(QPolygonF{QPointF(0.86, 0.6), QPointF(0.86, 0.86), QPointF(0.6, 0.86)});
         }},
        {QStringLiteral("play.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.22, 0.1), QPointF(0.9, 0.5), QPointF(0.22, 0.9)});
         }},
        {QStringLiteral("pause.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawRoundedRect(QRectF(0.2, 0.12, 0.2, 0.76), 0.04, 0.04);
             p.drawRoundedRect(QRectF(0.6, 0.12, 0.2, 0.76), 0.04, 0.04);
         }},
        {QStringLiteral("photo.on.rectangle.angled"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.2, 0.24, 0.72, 0.56), 0.08, 0.08);
             // The rear picture is an open line that starts on the front frame's left edge at x
             // 0.2 and ends on its bottom edge at y 0.8, so nothing of it crosses the front
             // picture.
             p.drawPolyline(QPolygonF{QPointF(0.2, 0.36), QPointF(0.08, 0.4), QPointF(0.18, 0.9), QPointF(0.8, 0.8)});
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.3, 0.72), QPointF(0.5, 0.46), QPointF(0.64, 0.6), QPointF(0.72, 0.52),
                                     QPointF(0.84, 0.72)});
         }},
        {QStringLiteral("bookmark.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.24, 0.06), QPointF(0.76, 0.06), QPointF(0.76, 0.94), QPointF(0.5, 0.72),
                                     QPointF(0.24, 0.94)});
         }},
        {QStringLiteral("flag.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(pen);
             p.drawLine(QPointF(0.18, 0.08), QPointF(0.18, 0.94));
             QPainterPath flag;
             flag.moveTo(0.18, 0.1);
             // The lower curve repeats the upper one 0.46 further down, in the opposite direction,
             // so the cloth has the same height along its whole length. A change to one curve has
             // to be made to the other as well.
             flag.cubicTo(0.4, 0.0, 0.6, 0.2, 0.86, 0.1);
             flag.lineTo(0.86, 0.56);
             flag.cubicTo(0.6, 0.66, 0.4, 0.46, 0.18, 0.56);
             flag.closeSubpath();
             p.fillPath(flag, fill);
         }},
        {QStringLiteral("bolt.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.58, 0.04), QPointF(0.18, 0.56), QPointF(0.46, 0.56), QPointF(0.4, 0.96),
                                     QPointF(0.82, 0.42), QPointF(0.54, 0.42)});
         }},
        {QStringLiteral("heart.fill"), [](QPainter &p, const QPen &, const QColor &fill) { p.fillPath(heartPath(), fill); }},
        {QStringLiteral("bell.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             QPainterPath bell;
             // The sides mirror each other about x = 0.5. The clapper below has its centre at y
             // 0.84 and a half height of 0.08, so it just touches the rim at 0.76.
             bell.moveTo(0.14, 0.76);
             bell.lineTo(0.86, 0.76);
             bell.cubicTo(0.76, 0.66, 0.78, 0.56, 0.78, 0.44);
             bell.cubicTo(0.78, 0.24, 0.66, 0.14, 0.5, 0.14);
             bell.cubicTo(0.34, 0.14, 0.22, 0.24, 0.22, 0.44);
             bell.cubicTo(0.22, 0.56, 0.24, 0.66, 0.14, 0.76);
             p.fillPath(bell, fill);
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.5, 0.84), 0.1, 0.08);
         }},
        {QStringLiteral("lightbulb.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QRectF(0.2, 0.04, 0.6, 0.6));
             // The neck starts at y 0.5, inside the bulb that ends at 0.64, so the two read as one
             // shape. The bars below are separated by gaps of 0.04.
             p.drawRect(QRectF(0.34, 0.5, 0.32, 0.22));
             p.drawRoundedRect(QRectF(0.34, 0.76, 0.32, 0.08), 0.04, 0.04);
             p.drawRoundedRect(QRectF(0.38, 0.88, 0.24, 0.08), 0.04, 0.04);
         }},
        {QStringLiteral("sparkles"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             // Each side is a curve whose control point is the star's own centre, which pulls it
             // inwards. The middle of a side lies a quarter of r from the centre both ways: for r
             // = 0.36 that is 0.09, which gives the thin waist between the points.
             auto star = [&](qreal cx, qreal cy, qreal r) {
                 QPainterPath path;
                 path.moveTo(cx, cy - r);
                 path.quadTo(cx, cy, cx + r, cy);
                 path.quadTo(cx, cy, cx, cy + r);
                 path.quadTo(cx, cy, cx - r, cy);
                 path.quadTo(cx, cy, cx, cy - r);
                 p.fillPath(path, fill);
             };
             star(0.42, 0.56, 0.36);
             star(0.78, 0.22, 0.18);
             star(0.8, 0.8, 0.12);
         }},
        {QStringLiteral("flame.fill"), [](QPainter &p, const QPen &, const QColor &fill) { p.fillPath(flamePath(), fill); }},
        {QStringLiteral("leaf.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             QPainterPath leaf;
             leaf.moveTo(0.14, 0.86);
             leaf.cubicTo(0.1, 0.4, 0.4, 0.12, 0.9, 0.1);
             leaf.cubicTo(0.88, 0.6, 0.6, 0.9, 0.14, 0.86);
             p.fillPath(leaf, fill);
             // The vein is cut after the fill and lies wholly inside the leaf, so it shows as a
             // transparent line with round ends.
             cut(p, [&] {
                 p.setPen(QPen(Qt::black, pen.widthF() * 0.7, Qt::SolidLine, Qt::RoundCap));
                 p.drawLine(QPointF(0.2, 0.8), QPointF(0.7, 0.3));
             });
         }},
        {QStringLiteral("checkmark.seal.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             QPolygonF seal;
             // Points are 15 degrees apart and alternate between radius 0.46 and 0.38, which gives
             // 12 tips. Point 0 is a tip at (0.96, 0.5). The count must stay even, or two equal
             // radii would meet where the polygon closes.
             for (int i = 0; i < 24; ++i) {
                 const qreal r = i % 2 == 0 ? 0.46 : 0.38;
                 const qreal a = i * M_PI / 12;
                 seal << QPointF(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
             }
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(seal);
             cut(p, [&] {
                 p.setPen(QPen(Qt::black, pen.widthF(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                 p.drawPolyline(QPolygonF{QPointF(0.32, 0.5), QPointF(0.45, 0.63), QPointF(0.68, 0.38)});
             });
         }},
        {QStringLiteral("link"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             // The links are laid out along a horizontal axis through the origin, from -0.44 to
             // 0.06 and from -0.06 to 0.44, so they overlap by 0.12. The transform then turns them
             // by 45 degrees and moves them to the centre.
             QTransform t;
             t.translate(0.5, 0.5);
             t.rotate(-45);
             p.save();
             // The second argument combines this transform with the scaling that is already set.
             // Without it the scale would be replaced and the links would come out less than a
             // pixel in size.
             p.setTransform(t, true);
             p.drawRoundedRect(QRectF(-0.44, -0.13, 0.5, 0.26), 0.13, 0.13);
             p.drawRoundedRect(QRectF(-0.06, -0.13, 0.5, 0.26), 0.13, 0.13);
             p.restore();
         }},
        {QStringLiteral("tag.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.08, 0.08), QPointF(0.5, 0.08), QPointF(0.92, 0.5), QPointF(0.5, 0.92),
                                     QPointF(0.08, 0.5)});
             // The pen is already off and a brush is set, so the hole has exactly the radius
             // given.
             cut(p, [&] { p.drawEllipse(QPointF(0.28, 0.28), 0.07, 0.07); });
         }},
        {QStringLiteral("megaphone.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.1, 0.38), QPointF(0.34, 0.38), QPointF(0.84, 0.1), QPointF(0.84, 0.9),
                                     QPointF(0.34, 0.62), QPointF(0.1, 0.62)});
             // Set again after the filled horn so that the handle below it is stroked.
             p.setPen(pen);
             p.drawLine(QPointF(0.3, 0.64), QPointF(0.38, 0.9));
         }},
        {QStringLiteral("doc.text.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawPolygon(QPolygonF{QPointF(0.16, 0.04), QPointF(0.6, 0.04), QPointF(0.84, 0.28), QPointF(0.84, 0.96),
                                     QPointF(0.16, 0.96)});
             cut(p, [&] {
                 // The text lines are cut with a pen thinner than the symbol's own, which leaves
                 // enough solid page between them.
                 p.setPen(QPen(Qt::black, pen.widthF() * 0.7));
                 for (qreal y : {0.46, 0.62, 0.78})
                     p.drawLine(QPointF(0.3, y), QPointF(0.7, y));
             });
         }},
        {QStringLiteral("wrench.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             // The handle is a single thick stroke in the fill colour, 2.2 pen widths wide with
             // round ends, and it runs up into the disc that forms the head.
             p.setPen(QPen(fill, pen.widthF() * 2.2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(0.2, 0.8), QPointF(0.6, 0.4));
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QPointF(0.68, 0.32), 0.22, 0.22);
             // Must come last. The rectangle removes the head's upper right part, from near its
             // centre at (0.68, 0.32) outwards, and so opens the jaw.
             cut(p, [&] { p.drawRect(QRectF(0.66, 0.06, 0.28, 0.26)); });
         }},
        {QStringLiteral("globe"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             envelope(p, pen);
             p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
             // The narrower ellipse has the same height as the globe, so it touches the outline at
             // top and bottom and reads as a meridian.
             p.drawEllipse(QRectF(0.3, 0.08, 0.4, 0.84));
             p.drawLine(QPointF(0.08, 0.5), QPointF(0.92, 0.5));
         }},
        {QStringLiteral("arrow.right.circle.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QRectF(0.06, 0.06, 0.88, 0.88));
             cut(p, [&] {
                 p.setPen(QPen(Qt::black, pen.widthF(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                 p.drawLine(QPointF(0.28, 0.5), QPointF(0.72, 0.5));
                 p.drawPolyline(QPolygonF{QPointF(0.52, 0.3), QPointF(0.72, 0.5), QPointF(0.52, 0.7)});
             });
         }},
        {QStringLiteral("clock"),
         [](QPainter &p, const QPen &pen, const QColor &) {
             p.setPen(pen);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(0.1, 0.1, 0.8, 0.8));
             p.drawPolyline(QPolygonF{QPointF(0.5, 0.26), QPointF(0.5, 0.5), QPointF(0.68, 0.6)});
         }},
        {QStringLiteral("clock.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QRectF(0.06, 0.06, 0.88, 0.88));
             cut(p, [&] {
                 p.setPen(QPen(Qt::black, pen.widthF(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                 p.drawPolyline(QPolygonF{QPointF(0.5, 0.22), QPointF(0.5, 0.5), QPointF(0.7, 0.62)});
             });
         }},
        {QStringLiteral("calendar"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             envelope(p, pen);
             p.drawRoundedRect(QRectF(0.08, 0.14, 0.84, 0.78), 0.1, 0.1);
             // The filled band covers the top 0.2 of the frame. The day marks start below it at y
             // 0.46, and their four columns run from x 0.2 to 0.8.
             p.fillRect(QRectF(0.08, 0.14, 0.84, 0.2), fill);
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 4; ++col)
                     p.drawRect(QRectF(0.2 + col * 0.17, 0.46 + row * 0.2, 0.09, 0.09));
         }},
        {QStringLiteral("mappin.circle.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.setPen(Qt::NoPen);
             p.setBrush(fill);
             p.drawEllipse(QRectF(0.06, 0.06, 0.88, 0.88));
             cut(p, [&] {
                 // Cut before the pen is set, while the pen is still off, so the head keeps its
                 // radius of 0.14. The line after it starts at y 0.5, inside the head that ends at
                 // 0.54, so both holes join into one pin.
                 p.drawEllipse(QPointF(0.5, 0.4), 0.14, 0.14);
                 p.setPen(QPen(Qt::black, pen.widthF()));
                 p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, 0.76));
             });
         }},
        {QStringLiteral("lock.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.fillPath(roundedRect(0.16, 0.44, 0.68, 0.5, 0.08), fill);
             p.setPen(QPen(fill, pen.widthF() * 1.2));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock,
             // so this is the upper half of the ellipse. That ellipse has its centre at y 0.4,
             // where the arc ends; the two lines carry the shackle on to 0.46, into the body that
             // starts at 0.44.
             p.drawArc(QRectF(0.28, 0.1, 0.44, 0.6), 0, 180 * 16);
             p.drawLine(QPointF(0.28, 0.4), QPointF(0.28, 0.46));
             p.drawLine(QPointF(0.72, 0.4), QPointF(0.72, 0.46));
         }},
        {QStringLiteral("shield.fill"), [](QPainter &p, const QPen &, const QColor &fill) { p.fillPath(shieldPath(), fill); }},
        {QStringLiteral("gift.fill"),
         [](QPainter &p, const QPen &pen, const QColor &fill) {
             p.fillPath(roundedRect(0.08, 0.3, 0.84, 0.18, 0.04), fill);
             p.fillPath(roundedRect(0.14, 0.5, 0.72, 0.44, 0.04), fill);
             // The ribbon is cut through lid and box in one stroke, and the bow is drawn only
             // afterwards, so the cut cannot erase any of it.
             cut(p, [&] {
                 p.setPen(QPen(Qt::black, pen.widthF() * 0.8));
                 p.drawLine(QPointF(0.5, 0.3), QPointF(0.5, 0.94));
             });
             p.setPen(QPen(fill, pen.widthF()));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(0.26, 0.08, 0.24, 0.2));
             p.drawEllipse(QRectF(0.5, 0.08, 0.24, 0.2));
         }},
        {QStringLiteral("puzzlepiece.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             QPainterPath piece;
             piece.addRect(QRectF(0.12, 0.28, 0.6, 0.6));
             piece.addEllipse(QPointF(0.42, 0.22), 0.12, 0.12);
             piece.addEllipse(QPointF(0.78, 0.58), 0.12, 0.12);
             p.fillPath(piece.simplified(), fill);
         }},
        {QStringLiteral("photo.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             cutOutOfCard(p, fill, [&] {
                 // cutOutOfCard has already set a brush and switched the pen off, so the callback
                 // only gives the shapes: a sun and a line of hills, both well inside the card.
                 p.drawEllipse(QPointF(0.32, 0.38), 0.07, 0.07);
                 p.drawPolygon(QPolygonF{QPointF(0.16, 0.72), QPointF(0.42, 0.46), QPointF(0.58, 0.6),
                                         QPointF(0.68, 0.5), QPointF(0.84, 0.72)});
             });
         }},
        {QStringLiteral("play.rectangle.fill"),
         [](QPainter &p, const QPen &, const QColor &fill) {
             cutOutOfCard(p, fill, [&] {
                 p.drawPolygon(QPolygonF{QPointF(0.42, 0.36), QPointF(0.64, 0.5), QPointF(0.42, 0.64)});
             });
         }},
    };
    return table;
}

} // namespace

// Returns a new image of size by size logical pixels. The size has to be above zero, since the
// table branch divides by it. Names are compared in order, so a name handled before the table
// lookup takes precedence over a table entry with the same name.
QImage PreviewStyle::symbol(const QString &name, const QColor &color, qreal size, qreal devicePixelRatio)
{
    // Size 16 at a ratio of 1.5 gives 24 device pixels a side. Setting the ratio on the image
    // before the painter opens lets the drawing below work in logical units from 0 to size.
    const int side = qRound(size * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is drawn.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF box(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    // The stroke is 9 percent of the size but at least one logical pixel: 16 gives 1.44, while 10
    // would give 0.9 and is raised to 1.
    const qreal stroke = std::max<qreal>(1.0, s * 0.09);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    if (name == QLatin1String("circle")) {
        p.setPen(pen);
        // A stroke is centred on its path. Moving the path in by half the stroke puts the ring's
        // outer edge on the box, so an open task's circle is as large as the completed task's
        // disc.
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
        // strokePath uses the pen given here, so the painter's pen can stay off. Clear mode stays
        // on until the painter ends, which is why the cut-out comes last in this and the similar
        // branches.
        p.strokePath(tick, QPen(Qt::black, stroke * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else if (name == QLatin1String("timer")) {
        p.setPen(pen);
        // The face starts 1.6 strokes below the top of the box, which leaves room for the short
        // button line drawn there.
        const QRectF face = box.adjusted(stroke, stroke * 1.6, -stroke, 0);
        p.drawEllipse(face);
        const QPointF centre = face.center();
        p.drawLine(centre, QPointF(centre.x() + face.width() * 0.22, centre.y() - face.height() * 0.22));
        p.drawLine(QPointF(centre.x() - s * 0.1, box.top()), QPointF(centre.x() + s * 0.1, box.top()));
    } else if (name == QLatin1String("photo")) {
        p.setPen(pen);
        // Taking 12 percent off top and bottom turns the square box into a landscape frame, 0.88
        // by 0.64 of the size.
        const QRectF frame = box.adjusted(0, s * 0.12, 0, -s * 0.12);
        p.drawRoundedRect(frame, s * 0.1, s * 0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(frame.left() + frame.width() * 0.32, frame.top() + frame.height() * 0.32),
                      s * 0.07, s * 0.07);
        // The two lower corners are one stroke inside the frame, so the hill does not run over its
        // outline.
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
        // A point drawn with a round-capped pen is a dot as wide as the pen, so it matches the
        // width of the bar above.
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
    } else if (name == QLatin1String("info.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        // The letter is cut out of the disc, as in the filled system symbol.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, stroke * 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.5, s * 0.46), QPointF(s * 0.5, s * 0.72));
        p.drawPoint(QPointF(s * 0.5, s * 0.3));
    } else if (name == QLatin1String("questionmark.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // The mark is real text cut out of the disc, so its shape follows the font. The font size
        // grows with the symbol.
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
        // The mark on the left is a dot with a short bar below it, whose left edge lines up with
        // the dot's at 0.11 of the size.
        p.drawEllipse(QPointF(s * 0.2, s * 0.38), s * 0.09, s * 0.09);
        p.drawRect(QRectF(s * 0.11, s * 0.38, s * 0.06, s * 0.2));
    } else if (name == QLatin1String("star.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPolygonF star;
        // Ten points, 36 degrees apart, alternate between the outer and the inner radius, starting
        // straight up. The sine is subtracted because y grows downwards. Point 0 lands at (0.5,
        // 0.05) of the size; the centre sits at 0.52 because a five-pointed star reaches further
        // up than down.
        for (int i = 0; i < 10; ++i) {
            const qreal r = (i % 2 == 0 ? 0.47 : 0.2) * s;
            const qreal a = M_PI / 2 + i * M_PI / 5;
            star << QPointF(s * 0.5 + r * std::cos(a), s * 0.52 - r * std::sin(a));
        }
        p.drawPolygon(star);
    } else if (const auto unit = unitSymbols().constFind(name); unit != unitSymbols().constEnd()) {
        // From here on one unit is the whole image, so the pen width is divided by the size to
        // keep the same thickness on screen: at size 16, 1.44 becomes 0.09.
        p.scale(s, s);
        (*unit)(p, QPen(color, stroke / s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), color);
    } else if (name == QLatin1String("chevron.right")) {
        p.setPen(QPen(color, stroke * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF chevron;
        chevron << QPointF(s * 0.36, s * 0.16) << QPointF(s * 0.66, s * 0.5) << QPointF(s * 0.36, s * 0.84);
        p.drawPolyline(chevron);
    } else if (name == QLatin1String("doc.text") || name == QLatin1String("note.text.badge.plus")) {
        p.setPen(pen);
        // Both names share the page and its lines; the badge variant only adds a plus centred on
        // 0.78 of the size, at the lower right corner.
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
        // Starts partway down the left edge, runs round the bottom, right side and tab, and lets
        // closeSubpath draw the piece from 0.2 back to 0.3.
        folder.moveTo(box.left(), s * 0.3);
        folder.lineTo(box.left(), box.bottom() - s * 0.1);
        folder.lineTo(box.right(), box.bottom() - s * 0.1);
        folder.lineTo(box.right(), s * 0.32);
        folder.lineTo(s * 0.5, s * 0.32);
        folder.lineTo(s * 0.4, s * 0.2);
        folder.lineTo(box.left(), s * 0.2);
        folder.closeSubpath();
        p.drawPath(folder);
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
        // An unknown name yields a filled disc in the requested colour, so a mistyped or
        // unsupported symbol still shows up and takes its normal space.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
    }
    return image;
}

} // namespace tessaly
