#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// How copied text reaches the clipboard, as the user chose under the
// setting "copyFormat": plain text, Markdown, or rich text made from the
// Markdown form.
enum class CopyFormat { plainText, markdown, richText };

// "plain", "markdown", "richText".
QString copyFormatRawValue(CopyFormat format);
// None for any other text.
std::optional<CopyFormat> copyFormatFromRawValue(const QString &rawValue);
// The stored setting: a missing or unknown value is Markdown.
CopyFormat copyFormatFromSetting(const std::optional<QString> &stored);
const QList<CopyFormat> &allCopyFormats();

} // namespace tessaly
