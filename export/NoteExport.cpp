/*
 * Takes the whole note to the clipboard or to the stored destination. exportRenderedNote renders
 * the note and hands it to exportNoteToDestination, which reports the outcome of
 * sendToDestination; that one reads the stored record and picks the route. The settings are read
 * once for rendering and again for sending, so they must not change between the two, or the text
 * would be rendered for a different destination.
 */
#include "NoteExport.h"

#include "ActionFeedback.h"
#include "BearExportManager.h"
#include "ExportDestination.h"
#include "ExportDestinationService.h"
#include "ExportText.h"

#include "media/MediaLibrary.h"
#include "platform/DesktopServices.h"

#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "rendered/CopyBuilder.h"
#include "rendered/CopyFormat.h"
#include "rendered/CopyToPasteboard.h"
#include "rendered/HtmlPage.h"
#include "rendered/MarkdownFlavor.h"
#include "rendered/RenderedViewModel.h"

namespace tessaly {

bool NoteExport::copyNoteInPreferredFormat(const QList<RenderedSection> &sections,
                                           const QList<FindDirective> &findDirectives, const QuoteTable &quotes,
                                           Pasteboard &pasteboard, const RtfWriter::Fonts &fonts,
                                           const Settings &settings, ActionFeedback &feedback)
{
    // The same format value goes to the builder and to the pasteboard call, since the text must be
    // stored as the kind it was built as.
    const CopyFormat format = copyFormatFromSetting(settings.stringValue(QStringLiteral("copyFormat")));
    copyToPasteboard(CopyBuilder::documentCopyText(sections, findDirectives, quotes, format), format, pasteboard,
                     fonts);
    feedback.report(true);
    return true;
}

bool NoteExport::copyNoteToClipboard(const QString &markdown, const QString &html, const QString &title,
                                     Pasteboard &pasteboard, ActionFeedback &feedback)
{
    // Clearing first matters for the result too: the types checked below can then only come from
    // the two writes that follow.
    pasteboard.clearContents();
    pasteboard.setString(markdown);
    // The HTML given is a bare fragment, so it is wrapped in a full page here; passing a complete
    // document would nest one page in another.
    pasteboard.setData(QStringLiteral("text/html"), HtmlPage::htmlDocument(title, html).toUtf8());
    const QStringList types = pasteboard.types();
    const bool copied = types.contains(QStringLiteral("text/plain")) && types.contains(QStringLiteral("text/html"));
    feedback.report(copied);
    return copied;
}

bool NoteExport::sendToDestination(const QString &title, const QString &markdown, const QString &html,
                                   Pasteboard &pasteboard, const Settings &settings, ActionFeedback &feedback)
{
    const std::optional<ExportDestination> destination = ExportDestination::saved(settings);
    if (!destination)
        return copyNoteToClipboard(markdown, html, title, pasteboard, feedback);
    // The flavour comes from the stored id and can change only blank lines here. The HTML is not
    // used past this point; it serves the clipboard route above.
    QString text = ExportText::adaptMarkdownForFlavor(markdown, ExportDestination::markdownFlavor(destination->id));
    const QUrl externalMedia = activeExternalMediaURL();
    // An empty URL is not a local file, so without an external media folder the links stay as
    // rendered.
    if (destination->id == QLatin1String("iaWriter") && externalMedia.isLocalFile()) {
        // Counts the folder levels below the library root. "Notes/Work" gives 2, and so does
        // "/Notes//Work/" because empty parts are skipped; an absent folder gives 0.
        const int depth = int(destination->folder.value_or(QString()).split(u'/', Qt::SkipEmptyParts).size());
        text = ExportDestinationService::rewriteMediaLinks(text, externalMedia.toLocalFile(), depth);
    }
    // The transport decides first: a folder destination is written as a
    // file whatever its id says.
    DesktopServices &opener = DesktopServices::current();
    if (destination->transport == QLatin1String("folder"))
        return ExportDestinationService::exportToFolder(title, text, *destination);
    if (destination->id == QLatin1String("bear"))
        return ExportDestinationService::exportToBear(title, text, *destination, BearExportManager::shared(), opener);
    // Every remaining id takes this route, including one that matches no known preset.
    return ExportDestinationService::exportViaURLScheme(title, text, *destination, opener);
}

bool NoteExport::exportNoteToDestination(const QString &title, const QString &markdown, const QString &html,
                                         Pasteboard &pasteboard, const Settings &settings, ActionFeedback &feedback)
{
    // The result is kept so that the caller receives the same value the feedback shows.
    const bool result = sendToDestination(title, markdown, html, pasteboard, settings, feedback);
    feedback.report(result);
    return result;
}

bool NoteExport::exportRenderedNote(const QString &title, const RenderedViewModel &rendered, Pasteboard &pasteboard,
                                    const Settings &settings, ActionFeedback &feedback)
{
    // Flavour and media flag are taken from the stored destination before rendering, because
    // sendToDestination adapts the finished text but cannot render the note again.
    const MarkdownFlavor flavor{ExportDestination::savedMarkdownFlavor(settings)};
    const QString markdown = rendered.renderedMarkdown(flavor, ExportDestination::savedIncludeMedia(settings));
    return exportNoteToDestination(title, markdown, rendered.renderedHTML(), pasteboard, settings, feedback);
}

} // namespace tessaly
