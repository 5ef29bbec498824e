#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace tessaly {

// White space as the line format counts it. Trimming means spaces (every
// Unicode space separator) and tabs only. QString::trimmed() would also take a carriage
// return, which inside a line is white space like any other.
class LineText {
public:
    // A line's text without its line end: a note's lines are cut at line
    // feeds, and the carriage return of a Windows line end (CR LF), or one
    // that ends the text, ends its line with it. What the line holds (its
    // type, content, blankness, a code or table block's text) is read from
    // this; the raw line keeps the carriage return, as the editor shows it.
    static QStringView withoutLineEnd(QStringView line)
    {
        return !line.isEmpty() && line.back() == u'\r' ? line.chopped(1) : line;
    }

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
    // runs to the line's end shares the line's buffer (sharedSlice) instead
    // of copying it. Most prefixed lines are such a part; sharing spares one
    // allocation and copy per line (11 of 73 M instructions for 1 MB of
    // notes).
    static QString part(const QString &line, QStringView part)
    {
        if (part.isEmpty() || part.data() + part.size() != line.constData() + line.size())
            return part.toString();
        return sharedSlice(line, part.data() - line.constData(), part.size());
    }

    // The units [from, from + length) of `owner` as a string that shares
    // owner's buffer instead of copying it. This goes around copy-on-write
    // on purpose: the parser cuts a note's lines from a few shared blocks of
    // its text instead of one allocation each.
    //
    // Safe only while this holds (checked in debug builds):
    // - the slice is not empty and lies inside owner;
    // - the unit right after it is owner's terminating null, or a line feed
    //   that no other slice of the same buffer covers. That line feed is
    //   overwritten with a null in the shared buffer, seen by every string
    //   holding it, so that the slice ends with a null as every QString does;
    // - hence slices of one buffer never overlap: each ends before a line
    //   feed (now a null) or at the buffer's end.
    // After a line feed has been cut at, owner no longer holds its old text;
    // a caller cuts lines from a private copy it then drops, or gives only
    // tails (which write nothing).
    //
    // The resulting strings behave as any QString: they may be read, copied,
    // kept past owner (the buffer lives while one of them does) and changed.
    // A change detaches while the buffer is shared; a string that is the
    // buffer's last holder may grow in place, over units that no other string
    // holds any more. An owner without a buffer of its own (a literal, raw
    // data) has no units of ours to write and is copied instead.
    static QString sharedSlice(const QString &owner, qsizetype from, qsizetype length)
    {
        Q_ASSERT(from >= 0 && length > 0 && from + length <= owner.size());
        if (!owner.data_ptr().isMutable())
            return QString(owner.constData() + from, length);
        QString::DataPointer shared = owner.data_ptr(); // a second reference
        char16_t *units = shared.data() + from;
        Q_ASSERT(units[length] == u'\0' || units[length] == u'\n');
        if (units[length] != u'\0')
            units[length] = u'\0';
        shared.setBegin(units);
        shared.size = length;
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
