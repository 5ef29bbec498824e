// The editor's text view driven by key events: editor-do.

#include "DevCommand.h"
#include "EditorSession.h"
#include "TypedText.h"

#include "TessalyCore/JsonWriter.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QKeySequence>
#include <QTest>
#include <QTextDocument>

#include <variant>

namespace tessaly::dev {
namespace {

// One key press in the form QTest::keyClick takes it: the key apart from its modifiers.
struct KeyAction {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
// Holds no paths: each drop action delivers the whole --file list, so two of them drop the same
// files twice.
struct DropAction {};
using Action = std::variant<KeyAction, QString, DropAction>; // a key, text to type, or the files dropped

// The prefix is tested first, so type:drop types the word "drop" and type:Ctrl+Z types six
// characters. Whatever is neither typed text nor a drop must be a key.
Action parseAction(const QString &action)
{
    static const QString typePrefix = QStringLiteral("type:");
    if (action.startsWith(typePrefix))
        return action.mid(typePrefix.size());
    if (action == QLatin1String("drop"))
        return DropAction{};
    // A sequence can hold several chords: "Ctrl+K, Ctrl+C" has a count of 2 and is refused, as is
    // an empty argument with a count of 0. Each action has to be one key press.
    const QKeySequence sequence = QKeySequence::fromString(action, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        throw UsageError(QStringLiteral("not a key or type:TEXT: %1").arg(action));
    // Only the key is exchanged below, the modifiers stay: Shift+Tab ends as Key_Backtab with
    // ShiftModifier still set.
    KeyAction key{sequence[0].key(), sequence[0].keyboardModifiers()};
    // As a keyboard sends it.
    if (key.key == Qt::Key_Tab && key.modifiers.testFlag(Qt::ShiftModifier))
        key.key = Qt::Key_Backtab;
    return key;
}

TextRange parseSelection(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    bool startOk = false;
    bool lengthOk = false;
    // value() gives an empty string for a part that is not there, and that fails to convert, so
    // "5" is caught by lengthOk. "1,2,3" converts without error and is caught by the size test
    // instead.
    const TextRange range{parts.value(0).toLongLong(&startOk), parts.value(1).toLongLong(&lengthOk)};
    if (parts.size() != 2 || !startOk || !lengthOk || range.start < 0 || range.length < 0)
        throw UsageError(QStringLiteral("--select takes START,LENGTH (two whole numbers from 0)"));
    return range;
}

// The files as one text/uri-list drop, as a file manager starts it, on the
// start of the editor's selection.
void dropFiles(MarkupTextEditor &editor, const QStringList &paths)
{
    // Lives on the stack, as the events do. sendEvent returns only after the handlers have run, so
    // the data outlasts all three events that point to it.
    QMimeData data;
    QList<QUrl> urls;
    // Relative paths are resolved against the working directory, because a URL list needs complete
    // file URLs.
    for (const QString &path : paths)
        urls.push_back(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    data.setUrls(urls);
    QTextCursor start(editor.document());
    start.setPosition(int(editor.selection().start));
    // cursorRect is in viewport coordinates and the events go to the viewport, so the point needs
    // no mapping. The selection is read at the time of the drop, after any earlier actions have
    // moved it.
    const QPoint at = editor.cursorRect(start).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &drop);
}

int runEditorDo(Args &args)
{
    const auto selectText = args.option(QStringLiteral("--select"));
    const QStringList files = args.options(QStringLiteral("--file"));
    QList<Action> actions;
    // A malformed action throws here, before standard input is read or a session is built.
    while (const auto action = args.optionalPositional())
        actions.push_back(parseAction(*action));
    args.finish();
    if (actions.isEmpty())
        throw UsageError(QStringLiteral("at least one ACTION is required"));
    const TextRange selection = selectText ? parseSelection(*selectText) : TextRange{};
    const QString text = readStdinText();
    // The end may equal the size: with five UTF-16 units "5,0" puts the cursor after the last one,
    // while "4,2" would end at 6 and is refused.
    if (selection.end() > text.size())
        throw UsageError(QStringLiteral("--select reaches past the end of the text"));

    // A scratch settings file and vault: dropped files are copied into the
    // scratch vault's media.
    EditorSession session(QStringLiteral("Note"), text, EditorSession::SettingsSource::scratch,
                          EditorSession::Vault::scratch);
    EditorViewModel &model = session.model();
    MarkupTextEditor &editor = session.editor();
    MarkupTextEditorCoordinator &coordinator = session.coordinator();
    editor.resize(600, 400);
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.setFocus();
    editor.setSelection(selection);

    for (const Action &action : actions) {
        // The last branch takes whatever is neither a key nor text. A new alternative in Action
        // needs a branch of its own, or it would be treated as a drop.
        if (const auto *key = std::get_if<KeyAction>(&action))
            QTest::keyClick(&editor, key->key, key->modifiers);
        else if (const auto *typed = std::get_if<QString>(&action))
            typeText(editor, *typed);
        else
            dropFiles(editor, files);
        // Handles what the action left in the event queue, so that the next action meets its
        // results.
        QCoreApplication::processEvents();
    }
    coordinator.update();

    const TextRange shown = editor.selection();
    // "text" comes from the widget and "modelText" from the view model, so the output shows
    // whether the two agree.
    writeLine(JsonWriter()
                  .add(QStringLiteral("text"), editor.exactText())
                  .addRaw(QStringLiteral("selection"), QStringLiteral("[%1,%2]").arg(shown.start).arg(shown.length))
                  .add(QStringLiteral("cursorLine"), model.cursorLine())
                  .add(QStringLiteral("modelText"), model.text())
                  .add(QStringLiteral("undoAvailable"), editor.document()->isUndoAvailable())
                  .toString());
    return 0;
}

const CommandRegistrar editorCommands{
    {QStringLiteral("editor-do"),
     QStringLiteral("editor-do [--select START,LENGTH] [--file PATH ...] ACTION ...\n"
                    "                         note text on stdin, shown in the editor with that selection (UTF-16,\n"
                    "                         default 0,0); each ACTION is sent as key events: a key in portable\n"
                    "                         key sequence text (Alt+Up, Ctrl+Z, Shift+Tab), type:TEXT (one key\n"
                    "                         press per character) or drop (the --file paths as one text/uri-list\n"
                    "                         drop at the selection's start) -> the editor's own output, then one\n"
                    "                         JSON line: text, selection, cursorLine, modelText, undoAvailable"),
     runEditorDo, widgetApplication},
};

} // namespace
} // namespace tessaly::dev
