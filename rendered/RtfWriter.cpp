/*
 * Turns rich text runs into one ASCII byte string of RTF. document() writes the font table, splits
 * the runs into paragraphs, then gives each its indent, its font changes through runFormat() and
 * its text through escaped(). No state is kept between calls.
 */
#include "RtfWriter.h"

namespace tessaly {

namespace {

// A font name ends at ";" in the font table: that one is written as a hex
// escape.
QByteArray fontName(const QString &family) { return RtfWriter::escaped(family).replace(';', "\\'3b"); }

// Bold is switched off explicitly, as it would otherwise carry on from the run before. The closing
// space ends the control word and is not shown: h3 at 17 pt gives "\f0\fs34\b ".
QByteArray runFormat(RichTextFont font)
{
    QByteArray format = font == RichTextFont::code ? "\\f1" : "\\f0";
    format += "\\fs" + QByteArray::number(qRound(RichText::pointSize(font) * 2));
    format += RichText::isBold(font) ? "\\b " : "\\b0 ";
    return format;
}

} // namespace

QByteArray RtfWriter::escaped(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit == u'\t') {
            out += "\\tab ";
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += char(unit);
        } else {
            out += "\\u" + QByteArray::number(qint16(unit)) + '?';
        }
    }
    return out;
}

QByteArray RtfWriter::document(const QList<RichTextRun> &runs, const Fonts &fonts)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fnil " + fontName(fonts.text) + ";}{\\f1\\fmodern "
        + fontName(fonts.fixed) + ";}}\n";

    // Paragraphs are the stretches between line-break runs.
    QList<QList<RichTextRun>> paragraphs(1);
    for (const RichTextRun &run : runs) {
        if (!run.font && run.text == QLatin1String("\n"))
            paragraphs.push_back({});
        else
            paragraphs.back().push_back(run);
    }
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        // Resets the paragraph format, so that a quote's indent does not reach the next paragraph.
        rtf += "\\pard";
        double indent = 0;
        for (const RichTextRun &run : std::as_const(paragraphs[p]))
            indent = qMax(indent, run.indent);
        // \li counts twentieths of a point: 20 pt gives "\li400".
        if (indent > 0)
            rtf += "\\li" + QByteArray::number(qRound(indent * 20)) + "\\fi0";
        rtf += ' ';
        // The font is named at a paragraph's first run and where it changes.
        std::optional<RichTextFont> current;
        for (const RichTextRun &run : std::as_const(paragraphs[p])) {
            if (run.text.isEmpty())
                continue;
            const RichTextFont font = run.font.value_or(RichTextFont::body);
            if (font != current)
                rtf += runFormat(font);
            current = font;
            rtf += escaped(run.text);
        }
        // Parts paragraphs only, so the last one gets no \par.
        if (p + 1 < paragraphs.size())
            rtf += "\\par\n";
    }
    rtf += '}';
    return rtf;
}

} // namespace tessaly
