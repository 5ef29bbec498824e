// remote-media: the editor's view model over the data folder, driven
// without a window, until its remote media passes have settled.

#include "DevCommand.h"

#include "editor/EditorViewModel.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include "TessalyCore/JsonWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

constexpr int settleLimitMs = 60'000;

qint64 positiveNumber(const std::optional<QString> &text, const QString &name)
{
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok || value <= 0)
        throw UsageError(QStringLiteral("%1 needs a whole number above 0: %2").arg(name, *text));
    return value;
}

// A new note "Remote" holding standard input, opened in an editor as a window
// would, left to settle: the sync passes and their remote media passes run
// until no sync is pending and no download runs. Prints the text then and
// how many sync passes ran.
int remoteMediaCommand(Args &args)
{
    const std::optional<QString> vaultDir = args.option(QStringLiteral("--vault"));
    const std::optional<QString> maxBytes = args.option(QStringLiteral("--max-bytes"));
    const std::optional<QString> timeout = args.option(QStringLiteral("--timeout"));
    args.finish();
    RemoteImageDownload::Limits limits;
    if (maxBytes)
        limits.maxBytes = positiveNumber(maxBytes, QStringLiteral("--max-bytes"));
    if (timeout)
        limits.timeout = std::chrono::seconds(positiveNumber(timeout, QStringLiteral("--timeout")));
    if (vaultDir && !QFileInfo(*vaultDir).isDir())
        throw UsageError(QStringLiteral("not a folder: %1").arg(*vaultDir));
    const QString text = readStdinText();

    WindowContext context(AppDatabase::shared(), Settings::shared());
    if (vaultDir) {
        auto vault = std::make_shared<VaultManager>(QFileInfo(*vaultDir).absoluteFilePath(),
                                                    std::make_shared<WriteEchoTracker>());
        vault->ensureDirectories();
        context.setVault(vault);
    }
    EditorViewModel editor(context);
    editor.setRemoteMediaLimits(limits);
    int syncPasses = 0;
    QObject::connect(&editor, &EditorViewModel::syncPassFinished, [&] { ++syncPasses; });

    Note note(QStringLiteral("Remote"));
    note.rawText = text;
    context.database().saveNote(note);
    editor.loadNote(note);

    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((!editor.isSyncPending() && editor.activeDownloads().isEmpty()) || elapsed.elapsed() > settleLimitMs)
            QCoreApplication::exit();
    });
    poll.start(10);
    QCoreApplication::exec();
    const bool settled = !editor.isSyncPending() && editor.activeDownloads().isEmpty();
    editor.flush();
    if (!settled)
        throw CommandFailure(QStringLiteral("still syncing or downloading after %1 s").arg(settleLimitMs / 1000));
    writeLine(JsonWriter()
                  .add(QStringLiteral("text"), editor.text())
                  .add(QStringLiteral("syncPasses"), syncPasses)
                  .toString());
    return 0;
}

const CommandRegistrar remoteMediaCommands{
    {QStringLiteral("remote-media"),
     QStringLiteral("remote-media [--vault DIR] [--max-bytes N] [--timeout SECONDS]  (stdin as a new note, "
                    "settled with its remote media; prints the text and the sync passes)"),
     remoteMediaCommand},
};

} // namespace
