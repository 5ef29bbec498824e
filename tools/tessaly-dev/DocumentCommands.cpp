// Commands over the documents made from notes: Markdown import, the rendered
// HTML page and Markdown text, and the preview drawn to an image.

#include "DevCommand.h"
#include "MappingOption.h"

#include "documents/PreviewDocumentView.h"
#include "extensions/common/NoteFile.h"

#include "TessalyCore/MarkdownToTessaly.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/TessalyRenderer.h"

#include <QImageWriter>

namespace tessaly::dev {
namespace {

// Markdown on standard input, the note text on standard output, nothing added.
int runImportMarkdown(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    args.finish();
    writeOut(MarkdownToTessaly::convert(readStdinText(), mapping));
    return 0;
}

int runRenderHtml(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    const auto title = args.option(QStringLiteral("--title"));
    args.finish();
    writeOut(TessalyRenderer::renderHTML(readStdinText(), mapping, title));
    return 0;
}

int runRenderMarkdown(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    args.finish();
    writeOut(TessalyRenderer::renderMarkdown(readStdinText(), mapping));
    return 0;
}

// The file preview: the note read with the default mapping and blocks on,
// titled by the file's name without its last extension.
int runPreview(Args &args)
{
    const bool dark = args.flag(QStringLiteral("--dark"));
    const auto png = args.option(QStringLiteral("--png"));
    const auto widthText = args.option(QStringLiteral("--width"));
    const QString path = args.positional(QStringLiteral("FILE"));
    args.finish();
    if (!png)
        throw UsageError(QStringLiteral("--png OUT is required"));
    int width = 600;
    if (widthText) {
        bool ok = false;
        width = widthText->toInt(&ok);
        if (!ok || width < 100 || width > 10000)
            throw UsageError(QStringLiteral("--width must be a whole number from 100 to 10000"));
    }

    const QString text = readNoteFile(path);
    PreviewDocumentView view(NoteFile::title(path), NoteFile::items(text));
    view.setDark(dark);
    QImageWriter writer(*png, "png");
    if (!writer.write(view.renderImage(width)))
        throw UsageError(QStringLiteral("cannot write %1: %2").arg(*png, writer.errorString()));
    return 0;
}


const CommandRegistrar documentCommands{
    {QStringLiteral("import-md"), QStringLiteral("import-md [--mapping JSON]"), runImportMarkdown},
    {QStringLiteral("render-html"), QStringLiteral("render-html [--title TITLE] [--mapping JSON]"),
     runRenderHtml},
    {QStringLiteral("render-md"), QStringLiteral("render-md [--mapping JSON]"), runRenderMarkdown},
    {QStringLiteral("preview"), QStringLiteral("preview FILE --png OUT [--dark] [--width N]"), runPreview,
     widgetApplication},
};

} // namespace
} // namespace tessaly::dev
