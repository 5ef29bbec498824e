#include "NoteExport.h"

#include "ActionFeedback.h"
#include "ExportDestination.h"

#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "rendered/CopyBuilder.h"
#include "rendered/CopyFormat.h"
#include "rendered/CopyToPasteboard.h"
#include "rendered/HtmlPage.h"

namespace tessaly {

bool NoteExport::copyNoteInPreferredFormat(const QList<RenderedSection> &sections,
                                           const QList<FindDirective> &findDirectives, const QuoteTable &quotes,
                                           Pasteboard &pasteboard, const RtfWriter::Fonts &fonts,
                                           const Settings &settings, ActionFeedback &feedback)
{
    const CopyFormat format = copyFormatFromSetting(settings.stringValue(QStringLiteral("copyFormat")));
    copyToPasteboard(CopyBuilder::documentCopyText(sections, findDirectives, quotes, format), format, pasteboard,
                     fonts);
    feedback.report(true);
    return true;
}

bool NoteExport::copyNoteToClipboard(const QString &markdown, const QString &html, const QString &title,
                                     Pasteboard &pasteboard, ActionFeedback &feedback)
{
    pasteboard.clearContents();
    pasteboard.setString(markdown);
    pasteboard.setData(QStringLiteral("text/html"), HtmlPage::htmlDocument(title, html).toUtf8());
    const QStringList types = pasteboard.types();
    const bool copied = types.contains(QStringLiteral("text/plain")) && types.contains(QStringLiteral("text/html"));
    feedback.report(copied);
    return copied;
}

bool NoteExport::exportNoteToDestination(const QString &title, const QString &markdown, const QString &html,
                                         Pasteboard &pasteboard, const Settings &settings, ActionFeedback &feedback)
{
    const bool result =
        ExportDestination::saved(settings) ? false : copyNoteToClipboard(markdown, html, title, pasteboard, feedback);
    feedback.report(result);
    return result;
}

} // namespace tessaly
