#include "PlainToolTip.h"

#include <QTextDocument>

namespace tessaly {

QString PlainToolTip::text(const QString &plain)
{
    if (!Qt::mightBeRichText(plain))
        return plain;
    // Every space and line break kept, long lines still wrapped.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(plain.toHtmlEscaped());
}

} // namespace tessaly
