// tessaly-thumbnailer: the freedesktop thumbnailer of note files. The file
// manager runs it with the size it wants, the note and the PNG to write:
//
//     tessaly-thumbnailer -s SIZE INPUT OUTPUT [--dark]
//
// The card is light unless --dark is given: a thumbnailer has no appearance
// of its own, and desktops keep one thumbnail per file, not per theme.

#include "extensions/common/NoteFile.h"
#include "extensions/common/ThumbnailLayout.h"
#include "extensions/common/ToolArguments.h"
#include "extensions/common/ToolOutput.h"
#include "extensions/thumbnailer/PngFile.h"
#include "extensions/thumbnailer/ThumbnailPainter.h"

#include <QGuiApplication>

#include <optional>

using namespace tessaly;

namespace {

const QString program = QStringLiteral("tessaly-thumbnailer");
const QString usageText = QStringLiteral("tessaly-thumbnailer -s SIZE INPUT OUTPUT [--dark]");
constexpr int largestSize = 4096;

struct Options {
    int size = 0;
    QString input;
    QString output;
    bool dark = false;
};

std::optional<Options> parse(int argc, char **argv)
{
    const auto arguments = ToolArguments::parse(argc, argv, {QStringLiteral("--dark")}, {QStringLiteral("-s")});
    if (!arguments || arguments->positional().size() != 2)
        return std::nullopt;
    Options options;
    bool ok = false;
    options.size = arguments->option(QStringLiteral("-s")).value_or(QString()).toInt(&ok);
    if (!ok || options.size < 1 || options.size > largestSize)
        return std::nullopt;
    options.input = arguments->positional().at(0);
    options.output = arguments->positional().at(1);
    options.dark = arguments->flag(QStringLiteral("--dark"));
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options)
        return ToolOutput::usage(usageText);

    // Read before Qt's GUI starts: a refused file costs no more than that.
    // Only the first lines can show on the card, so only they are read.
    const NoteFile::Read read = NoteFile::readStart(options->input, ThumbnailLayout::readLength);
    if (!read.text)
        return ToolOutput::fail(program, read.error);

    // Desktops run thumbnailers without a display (GNOME's inside a
    // sandbox), so the drawing never asks for one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ToolOutput::quietQt();
    QGuiApplication app(argc, argv);

    const QImage image = ThumbnailPainter::draw(NoteFile::items(*read.text), options->size, options->size,
                                                options->dark);
    if (const std::optional<QString> error = PngFile::write(options->output, image))
        return ToolOutput::fail(program, *error);
    return 0;
}
