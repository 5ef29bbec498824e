#include "PictureSource.h"

#include <QString>

namespace tessaly {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isSchemeCharacter(QChar c)
{
    return isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
        || c == QLatin1Char('-') || c == QLatin1Char('.');
}

} // namespace

bool isAllowedPictureSource(QStringView source)
{
    // What a browser makes of the address before it reads the scheme.
    QString text;
    text.reserve(source.size());
    for (const QChar c : source) {
        if (c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            text += c;
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    const QStringView address = QStringView(text).mid(begin, end - begin);

    // A scheme is a letter and scheme characters up to the first ":";
    // anything else before a ":" makes the address a path.
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0 || !isAsciiLetter(address[0]))
        return true;
    for (qsizetype i = 1; i < colon; ++i) {
        if (!isSchemeCharacter(address[i]))
            return true;
    }
    const QStringView scheme = address.left(colon);
    for (const char *allowed : {"http", "https", "file"}) {
        if (scheme.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0)
            return true;
    }
    return scheme.compare(QLatin1String("data"), Qt::CaseInsensitive) == 0
        && address.mid(colon + 1).trimmed().startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

} // namespace tessaly
