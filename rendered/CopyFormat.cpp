/*
 * Maps the copy formats to their setting texts and back, falling back to Markdown when a setting
 * is read.
 */
#include "CopyFormat.h"

namespace tessaly {

QString copyFormatRawValue(CopyFormat format)
{
    switch (format) {
    case CopyFormat::plainText: return QStringLiteral("plain");
    case CopyFormat::markdown: return QStringLiteral("markdown");
    case CopyFormat::richText: return QStringLiteral("richText");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

std::optional<CopyFormat> copyFormatFromRawValue(const QString &rawValue)
{
    // Searches through copyFormatRawValue, so each spelling is kept in one place; a new format
    // must also join allCopyFormats to be found.
    for (const CopyFormat format : allCopyFormats()) {
        if (copyFormatRawValue(format) == rawValue)
            return format;
    }
    return std::nullopt;
}

CopyFormat copyFormatFromSetting(const std::optional<QString> &stored)
{
    return stored ? copyFormatFromRawValue(*stored).value_or(CopyFormat::markdown) : CopyFormat::markdown;
}

const QList<CopyFormat> &allCopyFormats()
{
    static const QList<CopyFormat> formats{CopyFormat::plainText, CopyFormat::markdown, CopyFormat::richText};
    return formats;
}

} // namespace tessaly
