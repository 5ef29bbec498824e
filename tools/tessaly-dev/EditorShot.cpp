// shot editor: the editor (title and text) showing a note file.

#include "EditorSession.h"
#include "ShotView.h"

#include "editor/PaperStyle.h"
#include "editor/widgets/EditorPaneView.h"
#include "shell/PaneToggle.h"
#include "themes/Theme.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace tessaly::dev {
namespace {

QImage drawEditor(Args &args)
{
    const std::optional<QString> notePath = args.option(QStringLiteral("--note"));
    const bool dark = args.flag(QStringLiteral("--dark"));
    const QSize size = shotSize(args, QSize(900, 700));
    const std::optional<QString> paper = args.option(QStringLiteral("--paper"));
    const bool tree = args.flag(QStringLiteral("--tree"));
    const bool banner = args.flag(QStringLiteral("--banner"));
    const bool toolbar = args.flag(QStringLiteral("--toolbar"));
    if (!notePath)
        throw UsageError(QStringLiteral("--note FILE is required"));
    std::optional<PaperStyle> paperStyle;
    if (paper) {
        paperStyle = PaperStyle::fromRawValue(*paper);
        if (!paperStyle)
            throw UsageError(QStringLiteral("--paper takes none, lined, graph, dotted, dashed or dashedGrid"));
    }
    const QString text = readNoteFile(*notePath);

    EditorSession session(QFileInfo(*notePath).completeBaseName(), text, EditorSession::SettingsSource::application);
    MarkupTextEditor &editor = session.editor();
    const Theme theme = Theme::named(dark ? QStringLiteral("system-dark") : QStringLiteral("system-light"));
    editor.setTheme(theme);
    if (paperStyle)
        editor.setPaperStyle(*paperStyle);
    session.settleFirstSync();
    // The pane as a window shows it: the toolbar as it is when it has just
    // appeared, the banner as after another program changed the file.
    EditorPaneView pane(session.model(), session.settings(), editor, toolbar);
    pane.setTheme(theme);
    // What the window tells the pane: whether the rendered pane is shown.
    pane.setShowRenderedPane(PaneToggle::visibility(session.settings()).rendered);
    session.model().setExternallyModified(banner);
    const QImage image = renderWidget(pane, size);
    if (tree)
        printControls(pane);
    return image;
}

const ShotRegistrar editorShot{
    {QStringLiteral("editor"),
     QStringLiteral("--note FILE [--dark] [--width W --height H] [--paper STYLE] [--banner] [--toolbar] [--tree]  (the "
                    "note's text and its file's base name as title; --banner and --toolbar show the pane's file-changed "
                    "banner and its toolbar; 900x700 unless given)"),
     drawEditor},
};

} // namespace
} // namespace tessaly::dev
