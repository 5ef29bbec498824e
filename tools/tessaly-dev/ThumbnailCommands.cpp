// The thumbnail of a note file, as the thumbnailer lays it out.

#include "DevCommand.h"

#include "extensions/common/NoteFile.h"
#include "extensions/thumbnailer/ThumbnailPainter.h"
#include "themes/Theme.h"

#include "TessalyCore/JsonWriter.h"

namespace tessaly::dev {
namespace {

// Reads one side of the card. A missing option gives 256, and both ends of the range are accepted:
// 1 and 4096 pass, while 0, 4097, 12.5 and abc throw a UsageError that names the option.
int cardSide(Args &args, const QString &name)
{
    const auto text = args.option(name);
    if (!text)
        return 256;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok || value < 1 || value > 4096)
        throw UsageError(QStringLiteral("%1 must be a whole number from 1 to 4096").arg(name));
    return value;
}

// The switch has no default, so a compiler that checks enum switches can point out a font added
// later. Until it gets a case here, such a font would be printed as regular, through the return
// after the switch.
QString fontName(ThumbnailLayout::Font font)
{
    switch (font) {
    case ThumbnailLayout::Font::semibold:
        return QStringLiteral("semibold");
    case ThumbnailLayout::Font::monospaced:
        return QStringLiteral("monospaced");
    case ThumbnailLayout::Font::regular:
        break;
    }
    return QStringLiteral("regular");
}

// The note text on standard input; first {"fontSize":F}, then one line per
// drawn line in drawing order, with its top measured down from the card's
// top edge.
int runThumbnailLayout(Args &args)
{
    const int width = cardSide(args, QStringLiteral("--width"));
    const int height = cardSide(args, QStringLiteral("--height"));
    const bool dark = args.flag(QStringLiteral("--dark"));
    args.finish();

    // The font size is computed from the height alone, so one value holds for the whole card and
    // is printed once, ahead of the lines. It appears even when the note yields no lines.
    writeLine(JsonWriter().add(QStringLiteral("fontSize"), double(ThumbnailLayout::fontSize(height))).toString());
    const QList<ThumbnailLayout::Line> lines =
        ThumbnailPainter::layout(NoteFile::items(readStdinText()), width, height, dark);
    // The list is printed in the order layout() returned it, without sorting by top, because the
    // drawing order is part of the output.
    for (const ThumbnailLayout::Line &line : lines) {
        writeLine(JsonWriter()
                      .add(QStringLiteral("type"), line.type.rawValue())
                      .add(QStringLiteral("text"), line.text)
                      .add(QStringLiteral("font"), fontName(line.font))
                      .add(QStringLiteral("color"), Theme::hexRgba(ThumbnailPainter::toQColor(line.color)))
                      .add(QStringLiteral("top"), double(line.rect.top()))
                      .add(QStringLiteral("height"), double(line.rect.height()))
                      .toString());
    }
    return 0;
}

const CommandRegistrar thumbnailCommands{
    {QStringLiteral("thumbnail-layout"), QStringLiteral("thumbnail-layout [--width W] [--height H] [--dark]"),
     runThumbnailLayout, widgetApplication},
};

} // namespace
} // namespace tessaly::dev
