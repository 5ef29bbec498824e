// tessaly-thumbnailer: the freedesktop thumbnailer of note files. The file
// manager runs it with the size it wants, the note and the PNG to write:
//
//     tessaly-thumbnailer -s SIZE INPUT OUTPUT [--dark]
//
// The card is light unless --dark is given: a thumbnailer has no appearance
// of its own, and desktops keep one thumbnail per file, not per theme.

#include "extensions/common/NoteFile.h"
#include "extensions/common/ToolOutput.h"
#include "extensions/thumbnailer/ThumbnailPainter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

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
    Options options;
    QStringList positional;
    bool sized = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (argument == QLatin1String("--dark")) {
            options.dark = true;
        } else if (argument == QLatin1String("-s")) {
            if (sized || ++i == argc)
                return std::nullopt;
            bool ok = false;
            options.size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
            if (!ok || options.size < 1 || options.size > largestSize)
                return std::nullopt;
            sized = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return std::nullopt;
        } else {
            positional << argument;
        }
    }
    if (!sized || positional.size() != 2)
        return std::nullopt;
    options.input = positional.at(0);
    options.output = positional.at(1);
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options)
        return ToolOutput::usage(usageText);

    // Read before Qt's GUI starts: a refused file costs no more than that.
    const NoteFile::Read read = NoteFile::read(options->input);
    if (!read.text)
        return ToolOutput::fail(program, read.error);

    // Desktops run thumbnailers without a display (GNOME's inside a
    // sandbox), so the drawing never asks for one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ToolOutput::quietQt();
    QGuiApplication app(argc, argv);

    const QImage image = ThumbnailPainter::draw(NoteFile::items(*read.text), options->size, options->size,
                                                options->dark);
    // Written whole or not at all: a failure never leaves part of a PNG.
    QSaveFile file(options->output);
    if (!file.open(QIODevice::WriteOnly))
        return ToolOutput::fail(program, QStringLiteral("cannot write %1: %2").arg(options->output, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return ToolOutput::fail(program,
                                QStringLiteral("cannot write %1: %2").arg(options->output, writer.errorString()));
    }
    if (!file.commit())
        return ToolOutput::fail(program, QStringLiteral("cannot write %1: %2").arg(options->output, file.errorString()));
    return 0;
}
