// The rendered pane's structure of a note, for checking the grouping with
// fixtures: the note goes through the sync engine into a scratch database,
// the rendered view model observes it, and its sections, groups and chunks
// are printed as indented text.

#include "DevCommand.h"
#include "RenderedNote.h"

#include "TessalyCore/JsonWriter.h"
#include "rendered/RenderedViewModel.h"

namespace tessaly::dev {
namespace {

QString lines(const QList<NoteItem> &items)
{
    QStringList numbers;
    for (const NoteItem &item : items)
        numbers.push_back(QString::number(item.lineNumber));
    return QStringLiteral("lines=") + numbers.join(QLatin1Char(','));
}

// Nesting shows as indentation: sections at the margin, groups two spaces in, chunks four, one
// output line for each.
void printSections(const QList<RenderedSection> &sections)
{
    for (const RenderedSection &section : sections) {
        writeLine(QStringLiteral("section ") + section.id());
        for (const CategoryGroup &group : section.categoryGroups) {
            QString line = QStringLiteral("  group ") + group.id() + QStringLiteral(" key=") + group.key();
            // A summary group prints no position. A run without a source position prints at=-1,
            // which keeps the field present for comparison.
            if (group.isSummary)
                line += QStringLiteral(" summary");
            else
                line += QStringLiteral(" run at=") + QString::number(group.sourcePosition.value_or(-1));
            writeLine(line);
            for (const Chunk &chunk : group.chunks) {
                QString text = QStringLiteral("    ") + Chunk::kindName(chunk.kind) + QLatin1Char(' ') + chunk.id();
                // Names are written as JSON strings, so that spaces, quotes or line breaks in them
                // can't break the one-line format. Absent names and languages leave their field
                // out.
                if (chunk.name())
                    text += QStringLiteral(" name=") + JsonWriter::quoted(*chunk.name());
                if (chunk.language())
                    text += QStringLiteral(" language=") + *chunk.language();
                if (chunk.kind == Chunk::Kind::tableBlock)
                    text += QStringLiteral(" columns=") + JsonWriter::array(chunk.columns());
                writeLine(text + QLatin1Char(' ') + lines(chunk.items.toList()));
            }
        }
    }
}

// Arguments are read to the end before standard input is touched, so a usage error shows without
// waiting for the note's text.
int runSections(Args &args)
{
    const RenderedNote::Options options = RenderedNote::readOptions(args);
    const bool anchors = args.flag(QStringLiteral("--anchors"));
    args.finish();
    const QString text = readStdinText();

    RenderedNote note(options, text);
    const RenderedViewModel &model = note.model();
    printSections(model.sections());
    if (anchors) {
        // Counts a last line without a line break: "a\nb" has one break and two lines, printed as
        // anchors 0 and 1. A trailing break adds an empty line, and empty text still has one.
        const qsizetype lineCount = text.count(QLatin1Char('\n')) + 1;
        for (qsizetype line = 0; line < lineCount; ++line) {
            // Lines are asked for by their zero-based number, and a line the model has no anchor
            // for prints "none".
            const auto anchor = model.anchorLine(line);
            writeLine(QStringLiteral("anchor %1 -> %2")
                          .arg(line)
                          .arg(anchor ? QString::number(*anchor) : QStringLiteral("none")));
        }
    }
    return 0;
}

const CommandRegistrar sectionCommands{
    {QStringLiteral("sections"),
     QStringLiteral("sections [--mapping JSON] [--locked NAME,NAME] [--blocks-disabled] [--hidden KEY,KEY] [--uplifted KEY,KEY] "
                    "[--order KEY,KEY] [--anchors]\n"
                    "                         note text on stdin -> the rendered sections, groups and chunks"),
     runSections},
};

} // namespace
} // namespace tessaly::dev
