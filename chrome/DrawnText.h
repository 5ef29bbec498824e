#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QTextLayout;

namespace tessaly {

// A short text of the user's or from outside (a note's title, a line of a
// note, a name another program gave) drawn as the editor's title and the
// rendered pane draw theirs, in every view that shows one: laid out by
// WrappedLines, so that emoji are drawn whole from the colour emoji font (a
// red heart, one rainbow flag, a keycap) and characters no installed font
// draws cost no search, and drawn by LineBands, so that a capital's stacked
// marks (Ấ, Ẫ, Ễ) are drawn whole above the line's box rather than cut at
// its top. Qt's own drawing of a string into a box one line tall (a
// delegate's drawText, a QLabel) cuts those marks and takes the text
// font's black outlines for the emoji.
//
// Main thread only, as FontCoverage is.
class DrawnText {
public:
    DrawnText() = delete;

    static constexpr QChar ellipsis = QChar(0x2026);

    // Lays `text` out in `font` at `width` from the layout's position: its
    // lines wrapped at word boundaries (a word too long anywhere) with
    // `wrap`, else all on one line however long. Lines are aligned as
    // `alignment` says across `width`. The height of its lines.
    static int layOut(QTextLayout &layout, const QString &text, const QFont &font, qreal width, bool wrap,
                      Qt::Alignment alignment = Qt::AlignLeft);
    // How wide `text` is on one line.
    static qreal width(const QString &text, const QFont &font);
    // The text as one line of `width` shows it: whole when it fits, else
    // as many of its characters as fit (never part of a character: an
    // emoji, a letter with its marks) and an ellipsis: its first ones and
    // the ellipsis after them, or with Qt::ElideMiddle its first and last
    // ones and the ellipsis between (a file's name keeps its end).
    static QString elided(const QString &text, const QFont &font, qreal width,
                          Qt::TextElideMode mode = Qt::ElideRight);
    // Draws `text` on one line in `box`, elided to its width as `mode` says, placed across
    // it as `alignment` says, its baseline where the font's would be on a
    // line centred in the box (at its top with Qt::AlignTop): an emoji
    // taller than the font's letters moves no baseline. Marks drawn above
    // the box reach as far as `room`, where the caller keeps nothing.
    // Returns how wide the drawn text is.
    static qreal drawLine(QPainter *painter, const QRectF &box, const QString &text, const QFont &font,
                          Qt::Alignment alignment, const QRectF &room, Qt::TextElideMode mode = Qt::ElideRight);
};

} // namespace tessaly
