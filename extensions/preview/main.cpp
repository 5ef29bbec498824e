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
#include "extensions/common/ToolArguments.h"
#include "extensions/common/ToolOutput.h"
#include "extensions/preview/PreviewWindow.h"
#include "extensions/thumbnailer/PngFile.h"
#include "platform/PortalDesktopAppearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QRegularExpression>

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
    const QString dark = QStringLiteral("--dark");
    const QString png = QStringLiteral("--png");
    const QString size = QStringLiteral("--size");
    const auto arguments = ToolArguments::parse(argc, argv, {dark}, {png, size});
    if (!arguments || arguments->positional().size() != 1)
        return std::nullopt;
    Options options;
    options.file = arguments->positional().first();
    options.png = arguments->option(png);
    options.dark = arguments->flag(dark);
    if (const auto sizeText = arguments->option(size)) {
        const std::optional<QSize> parsed = parseSize(*sizeText);
        if (!parsed)
            return std::nullopt;
        options.size = *parsed;
    }
    // The image's options mean nothing to the window.
    if (!options.png && (arguments->option(size) || options.dark))
        return std::nullopt;
    return options;
}

int drawImage(const Options &options, const NoteFile::Read &read)
{
    PreviewDocumentView view(NoteFile::title(options.file), NoteFile::previewItems(*read.text));
    view.setDark(options.dark);
    if (const std::optional<QString> error = PngFile::write(*options.png, view.renderImage(options.size)))
        return ToolOutput::fail(program, *error);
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
        // The reason names the file: shown as written, never as markup.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tessaly Preview"), read.error);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return ToolOutput::failureStatus;
    }
    PortalDesktopAppearance appearance(QDBusConnection::sessionBus());
    PreviewWindow window(NoteFile::title(options->file), NoteFile::previewItems(*read.text), appearance);
    window.show();
    return app.exec();
}
