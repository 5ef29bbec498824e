/*
 * Clears the pasteboard first, so no data from an earlier copy remains beside the new text. For
 * rich text, the caller must pass the Markdown form.
 */
#include "CopyToPasteboard.h"

#include "RichText.h"

#include "platform/Pasteboard.h"

namespace tessaly {

void copyToPasteboard(const QString &text, CopyFormat format, Pasteboard &pasteboard, const RtfWriter::Fonts &fonts)
{
    pasteboard.clearContents();
    if (format == CopyFormat::richText) {
        const QByteArray rtf = RtfWriter::document(RichText::richTextFromMarkdown(text), fonts);
        pasteboard.setData(QStringLiteral("text/rtf"), rtf);
        pasteboard.setData(QStringLiteral("application/rtf"), rtf);
    }
    pasteboard.setString(text);
}

} // namespace tessaly
