#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaly {

// Twelve words of one width, for tests of wrapped text: the number of lines
// they take at a width is plain arithmetic on the font's advances, not a
// second copy of Qt's line breaking.
class WrappedWords {
public:
    WrappedWords() = delete;

    static QString text()
    {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << word();
        return words.join(QLatin1Char(' '));
    }

    // The whole text's width on one line.
    static qreal width(const QFont &font) { return QFontMetricsF(font).horizontalAdvance(text()); }

    // The lines the text takes at a text width: each holds as many words as
    // fit with the spaces between them.
    static int linesAt(const QFont &font, qreal textWidth)
    {
        const QFontMetricsF metrics(font);
        const qreal wordAdvance = metrics.horizontalAdvance(word());
        const qreal spaceAdvance = metrics.horizontalAdvance(QLatin1Char(' '));
        const int perLine = std::max(1, int((textWidth + spaceAdvance) / (wordAdvance + spaceAdvance)));
        return (count + perLine - 1) / perLine;
    }

    // The height of that many lines: text is laid out on whole pixels, so
    // the first line takes the font's height rounded up, and each further
    // line its line spacing rounded up.
    static int heightOf(const QFont &font, int lines)
    {
        const QFontMetricsF metrics(font);
        return int(std::ceil(metrics.height()) + (lines - 1) * std::ceil(metrics.lineSpacing()));
    }

private:
    static QString word() { return QStringLiteral("wrap"); }
    static constexpr int count = 12;
};

} // namespace tessaly
