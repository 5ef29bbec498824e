#include "WrappedLines.h"

#include "TessalyCore/LongWords.h"
#include "TessalyCore/StackedMarks.h"
#include "TessalyCore/ZeroWidthMarks.h"

#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace tessaly {

int WrappedLines::layOut(QTextLayout &layout, double width)
{
    const qreal lineWidth = std::max<qreal>(1.0, width);
    // Wrapping at word boundaries lays out a word too long in a time that
    // grows with the square of its length (see LongWords).
    QTextOption option = layout.textOption();
    if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere && LongWords::hasTooLong(layout.text())) {
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
    }
    // A run of marks longer than a letter may carry (in a text from before
    // the limit) and marks on characters that take no room are shaped in
    // pieces (StackedMarks, ZeroWidthMarks).
    if (layout.text().size() > StackedMarks::most) {
        const QList<StackedMarks::Cut> cuts = StackedMarks::cuts(layout.text()) + ZeroWidthMarks::cuts(layout.text());
        if (!cuts.isEmpty()) {
            QList<QTextLayout::FormatRange> formats = layout.formats();
            for (const StackedMarks::Cut &cut : cuts)
                formats.append({int(cut.position), int(cut.length), QTextCharFormat()});
            layout.setFormats(formats);
        }
    }
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
}

} // namespace tessaly
