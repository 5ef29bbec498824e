// shot editor: the editor (title and text) showing a note file.

#include "EditorSession.h"
#include "ShotView.h"

#include "chrome/DrawnTextField.h"
#include "editor/PaperStyle.h"
#include "editor/widgets/EditorFindBar.h"
#include "editor/widgets/EditorPaneView.h"
#include "shell/PaneToggle.h"
#include "themes/Theme.h"
#include "vault/VaultManager.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>

namespace tessaly::dev {
namespace {

QImage drawEditor(Args &args)
{
    const std::optional<QString> notePath = args.option(QStringLiteral("--note"));
    const bool dark = args.flag(QStringLiteral("--dark"));
    const QSize size = shotSize(args, QSize(900, 700));
    const std::optional<QString> paper = args.option(QStringLiteral("--paper"));
    const bool tree = args.flag(QStringLiteral("--tree"));
    const bool bannerReason = args.flag(QStringLiteral("--banner-reason"));
    const bool banner = args.flag(QStringLiteral("--banner")) || bannerReason;
    const bool toolbar = args.flag(QStringLiteral("--toolbar"));
    const std::optional<QString> lineOption = args.option(QStringLiteral("--line"));
    const std::optional<QString> find = args.option(QStringLiteral("--find"));
    std::optional<int> line;
    if (lineOption) {
        bool ok = false;
        line = lineOption->toInt(&ok);
        if (!ok || *line < 1)
            throw UsageError(QStringLiteral("--line takes a line number from 1"));
    }
    if (!notePath)
        throw UsageError(QStringLiteral("--note FILE is required"));
    std::optional<PaperStyle> paperStyle;
    if (paper) {
        paperStyle = PaperStyle::fromRawValue(*paper);
        if (!paperStyle)
            throw UsageError(QStringLiteral("--paper takes none, lined, graph, dotted, dashed or dashedGrid"));
    }
    const QString text = readNoteFile(*notePath);

    const QString title = QFileInfo(*notePath).completeBaseName();
    EditorSession session(title, text, EditorSession::SettingsSource::application,
                          bannerReason ? EditorSession::Vault::scratch : EditorSession::Vault::none);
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
    if (bannerReason) {
        // Another program left a letter with more marks than the editor
        // takes; Reload says why it could not take the file.
        QSaveFile file(session.context().vault()->noteFilePath(title));
        if (!file.open(QIODevice::WriteOnly))
            throw UsageError(QStringLiteral("the scratch vault cannot be written"));
        file.write((QStringLiteral("+ e") + QString(40, QChar(0x0301))).toUtf8());
        if (!file.commit())
            throw UsageError(QStringLiteral("the scratch vault cannot be written"));
        session.model().reloadFromVault();
    }
    if (line) {
        // Scrolled once the pane has its size, as a reader scrolls it.
        pane.resize(size);
        pane.setAttribute(Qt::WA_DontShowOnScreen);
        pane.show();
        QApplication::processEvents();
        const QTextBlock block = editor.document()->findBlockByNumber(*line - 1);
        editor.verticalScrollBar()->setValue(
            int(editor.document()->documentLayout()->blockBoundingRect(block).top()));
    }
    // The find bar open over the text, the text to find typed into it.
    if (find) {
        // Opened in the shown pane, as a key opens it: a hidden bar takes
        // no room.
        pane.resize(size);
        pane.setAttribute(Qt::WA_DontShowOnScreen);
        pane.show();
        editor.findBar()->open();
        editor.findBar()->findField()->setText(*find);
    }
    const QImage image = renderWidget(pane, size);
    if (tree)
        printControls(pane);
    return image;
}

const ShotRegistrar editorShot{
    {QStringLiteral("editor"),
     QStringLiteral("--note FILE [--dark] [--width W --height H] [--paper STYLE] [--banner] [--banner-reason] "
                    "[--toolbar] [--tree] [--line N] [--find TEXT]  (the note's text and its file's base name as title; --banner "
                    "and --toolbar show the pane's file-changed banner and its toolbar, --banner-reason the banner "
                    "after a Reload of a file over the text limits; --line scrolls line N to the top; --find opens the find bar with TEXT; "
                    "900x700 unless given)"),
     drawEditor},
};

} // namespace
} // namespace tessaly::dev
