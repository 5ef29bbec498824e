/*
 * Lays swatches and small capitals over text that already has its inline formats. Annotations are
 * worked from the end of the text to its start; a swatch first opens a gap in the existing formats
 * and then inserts its characters, while a small-capitals mark restyles its own range. Which
 * small-capitals style is used depends on the feature tags read from the font's GSUB table. Text
 * and formats change together, so their offsets stay in step.
 */
#include "StylizationMarks.h"

#include <QColor>
#include <QRawFont>

#include <algorithm>

namespace tessaly {

namespace {

const QString swatchGlyph = QStringLiteral(" \u25CF");

// Big-endian, as OpenType stores its numbers: bytes 01 2C give 300. The casts stop a signed char
// from spreading its sign bit. The caller checks that both bytes exist.
quint16 read16(const QByteArray &data, qsizetype at)
{
    return quint16(quint8(data[at]) << 8 | quint8(data[at + 1]));
}

// Moves the formats after `at` by `length` units; one that spans `at` is
// split, the inserted text taking none of it.
void insertGap(QList<QTextLayout::FormatRange> &formats, int at, int length)
{
    QList<QTextLayout::FormatRange> moved;
    moved.reserve(formats.size() + 1);
    for (QTextLayout::FormatRange range : std::as_const(formats)) {
        const int end = range.start + range.length;
        // A format that ends exactly at the insertion stays as it is and does not grow over the
        // new text.
        if (end <= at) {
            moved.push_back(range);
        } else if (range.start >= at) {
            range.start += length;
            moved.push_back(range);
        } else {
            // With a format over 2 to 10 and 2 units inserted at 6, the first part covers 2 to 6
            // and the second 8 to 12.
            QTextLayout::FormatRange after = range;
            range.length = at - range.start;
            after.start = at + length;
            after.length = end - at;
            moved.push_back(range);
            moved.push_back(after);
        }
    }
    formats = std::move(moved);
}

QFont scaledFont(const QFont &font, double factor)
{
    QFont scaled = font;
    // A font sized in pixels reports a point size of -1, so the factor is applied to whichever
    // unit the font was set in: 10 pt at 0.8 becomes 8 pt.
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        scaled.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return scaled;
}

} // namespace

void StylizationMarks::applyAnnotations(const QList<StylizationAnnotation> &annotations, StyledText &text,
                                        const QFont &font)
{
    // The font's table is read only when some annotation asks for small capitals.
    const bool needsFeature = std::any_of(annotations.cbegin(), annotations.cend(), [](const auto &annotation) {
        return annotation.kind == StylizationAnnotation::Kind::smallCaps;
    });
    applyAnnotations(annotations, text, font, needsFeature && hasSmallCapsFeature(font));
}

void StylizationMarks::applyAnnotations(const QList<StylizationAnnotation> &annotations, StyledText &text,
                                        const QFont &font, bool fontHasSmallCaps)
{
    QList<StylizationAnnotation> ordered = annotations;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        return a.range.location > b.range.location;
    });
    for (const StylizationAnnotation &annotation : std::as_const(ordered)) {
        const Utf16Range range = annotation.range;
        if (range.location < 0 || range.length < 0 || range.end() > text.text.size())
            continue;
        QTextLayout::FormatRange mark;
        if (annotation.kind == StylizationAnnotation::Kind::colorSwatch) {
            // The gap is opened before the swatch's own mark joins the list, so the mark is not
            // shifted by its own insertion.
            insertGap(text.formats, int(range.end()), int(swatchGlyph.size()));
            text.text.insert(range.end(), swatchGlyph);
            mark.start = int(range.end());
            mark.length = int(swatchGlyph.size());
            mark.format.setForeground(QColor::fromRgb(QRgb(0xFF000000u | annotation.rgb)));
            mark.format.setFont(font);
        } else {
            mark.start = int(range.location);
            mark.length = int(range.length);
            if (fontHasSmallCaps) {
                // QFont::SmallCaps shrinks lower-case letters only, so the stored text itself
                // changes: "NATO" becomes "nato" and is drawn as small capitals.
                text.text.replace(range.location, range.length, text.text.sliced(range.location, range.length).toLower());
                QFont smallCaps = font;
                smallCaps.setCapitalization(QFont::SmallCaps);
                mark.format.setFont(smallCaps);
            } else {
                QFont smaller = scaledFont(font, 0.8);
                smaller.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
                mark.format.setFont(smaller);
            }
        }
        // Marks go to the end of the list, which is then no longer ordered by start; insertGap
        // looks at each range by itself and needs no order.
        text.formats.push_back(mark);
    }
}

QString StylizationMarks::swatchText()
{
    return swatchGlyph;
}

bool StylizationMarks::hasSmallCapsFeature(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    return raw.isValid() && gsubFeatureTags(raw.fontTable("GSUB")).contains(QByteArrayLiteral("smcp"));
}

QList<QByteArray> StylizationMarks::gsubFeatureTags(const QByteArray &gsub)
{
    // Header: major and minor version, then the offsets of the script,
    // feature and lookup lists. The feature list: a count, then per feature
    // a four-byte tag and a two-byte offset.
    if (gsub.size() < 10)
        return {};
    const qsizetype list = read16(gsub, 6);
    // An offset of 0 means there is no feature list; the second test makes sure the two-byte count
    // can be read.
    if (list == 0 || list + 2 > gsub.size())
        return {};
    const qsizetype count = read16(gsub, list);
    // Each record takes 6 bytes: a list at 10 with 3 features needs 10 + 2 + 18 = 30 bytes. This
    // one check covers all the reads in the loop below.
    if (list + 2 + count * 6 > gsub.size())
        return {};
    QList<QByteArray> tags;
    tags.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        tags.push_back(gsub.mid(list + 2 + i * 6, 4));
    return tags;
}

} // namespace tessaly
