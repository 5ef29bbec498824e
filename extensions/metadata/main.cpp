// tessaly-metadata: what search tools may learn of a note file, as one
// compact JSON object on standard output:
//
//     tessaly-metadata FILE
//     {"title":…,"textContent":…,"description":…,"numberOfPages":…}
//
// "description" and "numberOfPages" appear only when the note has them.

#include "extensions/common/NoteAttributes.h"
#include "extensions/common/ToolOutput.h"

#include <QFile>

using namespace tessaly;

int main(int argc, char **argv)
{
    const QString program = QStringLiteral("tessaly-metadata");
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0'))
        return ToolOutput::usage(QStringLiteral("tessaly-metadata FILE"));

    QString error;
    const std::optional<NoteAttributes> attributes = importNoteAttributes(QFile::decodeName(argv[1]), &error);
    if (!attributes)
        return ToolOutput::fail(program, error);
    if (!ToolOutput::writeOut(attributes->toJson().toUtf8() + '\n'))
        return ToolOutput::fail(program, QStringLiteral("cannot write to standard output"));
    return 0;
}
