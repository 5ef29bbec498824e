// editor-highlight: the live colouring of a note as the real editor applies
// it, read back as the editor draws each line (its layout's formats or the
// colour drawn over it).

#include "DevCommand.h"
#include "EditorSession.h"

#include "TessalyCore/JsonWriter.h"
#include "themes/Theme.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace tessaly::dev {
namespace {

// The built-in theme with exactly that id; a usage error for any other.
const Theme &builtInTheme(const QString &id)
{
    const QList<Theme> &themes = Theme::builtIns();
    const auto found = std::find_if(themes.begin(), themes.end(), [&id](const Theme &t) { return t.id() == id; });
    if (found == themes.end())
        throw UsageError(QStringLiteral("no built-in theme \"%1\" (see tessaly-dev themes)").arg(id));
    return *found;
}

bool setsFont(const QTextCharFormat &format)
{
    for (const int property : {int(QTextFormat::FontFamilies), int(QTextFormat::FontPixelSize),
                               int(QTextFormat::FontPointSize), int(QTextFormat::FontWeight),
                               int(QTextFormat::FontItalic)}) {
        if (format.hasProperty(property))
            return true;
    }
    return false;
}

QString formatRecord(int start, int length, const QTextCharFormat &format)
{
    JsonWriter record;
    record.add(QStringLiteral("start"), start).add(QStringLiteral("length"), length);
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        record.add(QStringLiteral("color"), Theme::hexRgba(format.foreground().color()));
    else
        record.addNull(QStringLiteral("color"));
    if (setsFont(format)) {
        const QFont font = format.font();
        JsonWriter described;
        described.add(QStringLiteral("bold"), font.weight() >= QFont::Bold)
            .add(QStringLiteral("italic"), font.italic());
        // Sizes are device-independent pixels, the points of the text styles.
        if (font.pixelSize() > 0)
            described.add(QStringLiteral("size"), font.pixelSize());
        else
            described.add(QStringLiteral("size"), font.pointSizeF());
        record.addRaw(QStringLiteral("font"), described.toString());
    } else {
        record.addNull(QStringLiteral("font"));
    }
    return record.toString();
}

// One record per maximal run of characters that carry one and the same
// format, in text order. Formats of one block that overlap are merged in
// list order, as the layout draws them; unformatted characters give none.
QStringList appliedFormatRuns(const MarkupTextEditor &editor)
{
    QStringList records;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        const QList<QTextLayout::FormatRange> ranges = editor.drawnFormats(block);
        const int length = block.length() - 1;
        QList<QTextCharFormat> perCharacter(length);
        for (const QTextLayout::FormatRange &range : ranges) {
            const int end = std::min(length, range.start + range.length);
            for (int i = std::max(0, range.start); i < end; ++i)
                perCharacter[i].merge(range.format);
        }
        int runStart = 0;
        for (int i = 1; i <= length; ++i) {
            if (i < length && perCharacter[i] == perCharacter[runStart])
                continue;
            if (!perCharacter[runStart].properties().isEmpty())
                records << formatRecord(block.position() + runStart, i - runStart, perCharacter[runStart]);
            runStart = i;
        }
    }
    return records;
}

// Whether the text's own character formats are untouched by colouring: no
// colour and no font of their own anywhere.
bool documentFormatsPlain(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.hasProperty(QTextFormat::ForegroundBrush) || setsFont(format))
                return false;
        }
    }
    return true;
}

int editorHighlight(Args &args)
{
    const Theme &theme = builtInTheme(args.option(QStringLiteral("--theme")).value_or(QStringLiteral("system-light")));
    args.finish();
    const QString text = readStdinText();

    EditorSession session(QStringLiteral("Note"), text, EditorSession::SettingsSource::application);
    MarkupTextEditor &editor = session.editor();
    editor.setTheme(theme);
    editor.resize(900, 700);
    session.settleFirstSync();

    for (const QString &record : appliedFormatRuns(editor))
        writeLine(record);
    writeLine(JsonWriter()
                  .add(QStringLiteral("undoAvailable"), editor.document()->isUndoAvailable())
                  .add(QStringLiteral("documentFormatsPlain"), documentFormatsPlain(*editor.document()))
                  .add(QStringLiteral("text"), editor.exactText())
                  .toString());
    return 0;
}

const CommandRegistrar editorHighlightCommands{
    {QStringLiteral("editor-highlight"),
     QStringLiteral("editor-highlight [--theme ID]\n"
                    "                         note text on stdin, loaded into the real editor with the settings of\n"
                    "                         XDG_CONFIG_HOME, in the theme (default system-light); after the first\n"
                    "                         sync and the update that follows, one JSON line per run of one applied\n"
                    "                         format: start, length, color (#rrggbbaa or null), font (null or bold,\n"
                    "                         italic, size), then one: undoAvailable, documentFormatsPlain, text"),
     editorHighlight, widgetApplication},
};

} // namespace
} // namespace tessaly::dev
