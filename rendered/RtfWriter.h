#pragma once

#include "RichText.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly {

// Writes rich text runs as an RTF document, for the clipboard: a font table
// of two families (text and fixed pitch, given by the caller, who asks the
// desktop for them), one paragraph per line, sizes in half-points, bold on
// and off, a 20-point head indent for quote lines. RTF has no semibold: the
// semibold heading is written bold.
//
// Everything is escaped: backslash and braces get a backslash, a tab is
// "\tab", and every character outside printable ASCII is "\uN?" per UTF-16
// unit (N signed, as RTF reads it; "?" for readers without Unicode).
class RtfWriter {
public:
    RtfWriter() = delete;

    struct Fonts {
        QString text;  // \f0
        QString fixed; // \f1, for code
    };

    static QByteArray document(const QList<RichTextRun> &runs, const Fonts &fonts);
    // Text for the body of an RTF document.
    static QByteArray escaped(QStringView text);
};

} // namespace tessaly
