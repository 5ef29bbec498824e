#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace tessaly {

// White space as the line format counts it. Trimming means spaces (every
// Unicode space separator) and tabs only. QString::trimmed() would also take a carriage
// return, which in this format stays part of its line.
class LineText {
public:
    // The Unicode space separators (category Zs) and the tab. Spelled out,
    // since the parser asks this of nearly every unit it reads.
    static bool isSpaceOrTab(char16_t unit)
    {
        if (unit < 0x80)
            return unit == u' ' || unit == u'\t';
        if (unit < 0x1680)
            return unit == 0xA0;
        return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F
            || unit == 0x3000;
    }

    // The Unicode White_Space property: the space separators, the line and
    // paragraph separators and the controls from tab to carriage return and
    // next line. Every such character is a single UTF-16 unit.
    static bool isWhiteSpace(char16_t unit)
    {
        if (unit < 0x80)
            return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
        if (unit < 0x1680)
            return unit == 0x85 || unit == 0xA0;
        return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029
            || unit == 0x202F || unit == 0x205F || unit == 0x3000;
    }

    static QStringView trimmedSpacesAndTabs(QStringView text)
    {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && isSpaceOrTab(text[begin].unicode()))
            ++begin;
        while (end > begin && isSpaceOrTab(text[end - 1].unicode()))
            --end;
        return text.sliced(begin, end - begin);
    }

    // `part` of `line` (a view into it) as a string of its own. A part that
    // runs to the line's end shares the line's buffer instead of copying it:
    // it ends where the line does, so it keeps the line's terminating null.
    // Most prefixed lines are such a part; sharing spares one allocation
    // and copy per line (11 of 73 M instructions for 1 MB of notes).
    static QString part(const QString &line, QStringView part)
    {
        if (part.isEmpty() || part.data() + part.size() != line.constData() + line.size())
            return part.toString();
        QString::DataPointer shared = line.data_ptr(); // a second reference
        shared.setBegin(shared.data() + (part.data() - line.constData()));
        shared.size = part.size();
        return QString(std::move(shared));
    }

    static bool isBlank(QStringView text)
    {
        for (const QChar c : text) {
            if (!isSpaceOrTab(c.unicode()))
                return false;
        }
        return true;
    }
};

} // namespace tessaly
