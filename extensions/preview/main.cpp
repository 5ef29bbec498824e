// tessaly-preview: a note file shown read-only in a small window, as the
// file manager's "Open With" offers it:
//
//     tessaly-preview FILE
//     tessaly-preview FILE --png OUT [--size WxH] [--dark]
//
// The second form draws the same window offscreen into a PNG instead
// (600x400 and light unless told otherwise).

#include "documents/PreviewDocumentView.h"
#include "extensions/common/NoteFile.h"
#include "extensions/common/ToolOutput.h"
#include "extensions/preview/PreviewWindow.h"
#include "platform/PortalDesktopAppearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QImageWriter>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>

#include <optional>

using namespace tessaly;

namespace {

const QString program = QStringLiteral("tessaly-preview");
const QString usageText = QStringLiteral("tessaly-preview FILE [--png OUT [--size WxH] [--dark]]");
constexpr int largestSide = 10000;

struct Options {
    QString file;
    std::optional<QString> png;
    QSize size = PreviewWindow::initialSize;
    bool dark = false;
};

std::optional<QSize> parseSize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.width() < 1 || size.height() < 1 || size.width() > largestSide || size.height() > largestSide)
        return std::nullopt;
    return size;
}

std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    QStringList positional;
    bool sized = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (argument == QLatin1String("--dark")) {
            options.dark = true;
        } else if (argument == QLatin1String("--png")) {
            if (options.png || ++i == argc)
                return std::nullopt;
            options.png = QFile::decodeName(argv[i]);
        } else if (argument == QLatin1String("--size")) {
            if (sized || ++i == argc)
                return std::nullopt;
            const std::optional<QSize> size = parseSize(QString::fromLatin1(argv[i]));
            if (!size)
                return std::nullopt;
            options.size = *size;
            sized = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return std::nullopt;
        } else {
            positional << argument;
        }
    }
    // The image's options mean nothing to the window.
    if (positional.size() != 1 || (!options.png && (sized || options.dark)))
        return std::nullopt;
    options.file = positional.first();
    return options;
}

int drawImage(const Options &options, const NoteFile::Read &read)
{
    PreviewDocumentView view(NoteFile::title(options.file), NoteFile::items(*read.text));
    view.setDark(options.dark);
    const QImage image = view.renderImage(options.size);
    QSaveFile file(*options.png);
    const auto failed = [&](const QString &reason) {
        return ToolOutput::fail(program, QStringLiteral("cannot write %1: %2").arg(*options.png, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return failed(writer.errorString());
    }
    if (!file.commit())
        return failed(file.errorString());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options)
        return ToolOutput::usage(usageText);

    const NoteFile::Read read = NoteFile::read(options->file);
    if (options->png) {
        if (!read.text)
            return ToolOutput::fail(program, read.error);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ToolOutput::quietQt();
        QApplication app(argc, argv);
        return drawImage(*options, read);
    }

    QApplication::setApplicationName(QStringLiteral("Tessaly Preview"));
    QApplication::setDesktopFileName(QStringLiteral("tessaly-preview"));
    QApplication app(argc, argv);
    if (!read.text) {
        // Started from the file manager there is no terminal to read: the
        // user sees why in a message box.
        ToolOutput::fail(program, read.error);
        QMessageBox::critical(nullptr, QStringLiteral("Tessaly Preview"), read.error);
        return ToolOutput::failureStatus;
    }
    PortalDesktopAppearance appearance(QDBusConnection::sessionBus());
    PreviewWindow window(NoteFile::title(options->file), NoteFile::items(*read.text), appearance);
    window.show();
    return app.exec();
}
