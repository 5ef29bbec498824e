#include "HtmlEscaped.h"

#include <charconv>

namespace tessaly {

QString htmlEscaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendHtmlEscaped(out, text);
    return out;
}

void appendHtmlEscaped(QString &out, QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // Copy a stretch that needs no escaping in one step.
        qsizetype run = i;
        while (run < size) {
            const char16_t u = text[run].unicode();
            if (u >= 0x80 || u == u'"' || u == u'&' || u == u'<' || u == u'>')
                break;
            ++run;
        }
        if (run > i) {
            out += text.sliced(i, run - i);
            i = run;
            if (i == size)
                break;
        }
        // A lone surrogate is no scalar; it is written as the replacement
        // character rather than as a reference no browser accepts.
        char32_t scalar = text[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(scalar)) {
            scalar = QChar::ReplacementCharacter;
        }
        switch (scalar) {
        case U'"': out += QLatin1String("&quot;"); break;
        case U'&': out += QLatin1String("&amp;"); break;
        case U'<': out += QLatin1String("&lt;"); break;
        case U'>': out += QLatin1String("&gt;"); break;
        default:
            if (scalar < 0x80) {
                out += QChar(char16_t(scalar));
            } else {
                char digits[16];
                const auto end = std::to_chars(digits, digits + sizeof digits, quint32(scalar)).ptr;
                out += QLatin1String("&#");
                out += QLatin1String(digits, end - digits);
                out += QLatin1Char(';');
            }
        }
    }
}

} // namespace tessaly
