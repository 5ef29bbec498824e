// Commands over the window's file commands without their choosers: importing
// a file as a note and the print page, as text or printed into a PDF.

#include "DevCommand.h"
#include "ShotView.h"

#include "export/ExportService.h"
#include "shell/widgets/NotePrinter.h"
#include "storage/AppDatabase.h"

#include "TessalyCore/JsonWriter.h"
#include "platform/AppPaths.h"
#include "themes/Theme.h"

namespace tessaly::dev {
namespace {

// Works on the program's real database, not on a scratch copy: an imported note stays there.
int runImportNote(Args &args)
{
    const QString path = args.positional(QStringLiteral("FILE"));
    args.finish();
    auto db = AppDatabase::openOrExit(AppPaths::databaseFile());
    const auto result = ExportService::importNote(path, *db);
    if (!result)
        return 1; // the log line is on standard error
    writeLine(JsonWriter()
                  .add(QStringLiteral("id"), result->note.id)
                  .add(QStringLiteral("title"), result->note.title)
                  .add(QStringLiteral("created"), result->created)
                  .toString());
    return 0;
}

// Takes --title and the theme options out of args, so callers run args.finish() only after it.
// Without --title the page gets an empty title.
QString pageFromStdin(Args &args)
{
    const QString title = args.option(QStringLiteral("--title")).value_or(QString());
    const Theme &theme = shotTheme(args);
    return NotePrinter::page(readStdinText(), title, theme);
}

int runPrintPage(Args &args)
{
    const QString page = pageFromStdin(args);
    args.finish();
    writeOut(page);
    return 0;
}

int runPrintPdf(Args &args)
{
    // Checked before pageFromStdin, so a missing --pdf is reported without waiting for input.
    const auto out = args.option(QStringLiteral("--pdf"));
    if (!out)
        throw UsageError(QStringLiteral("--pdf OUT is required"));
    const QString page = pageFromStdin(args);
    args.finish();
    // By now the arguments have been accepted, so this is a CommandFailure and not a UsageError.
    if (!NotePrinter::printToPdf(page, *out))
        throw CommandFailure(QStringLiteral("could not print to %1").arg(*out));
    return 0;
}

// The two print commands ask for a widget application; import-note draws nothing and does without.
// A new command that creates a QWidget has to ask for it too, since Qt allows widgets only under a
// QApplication.
const CommandRegistrar exportCommands{
    {QStringLiteral("import-note"),
     QStringLiteral("import-note FILE        import the file as a note -> {\"id\",\"title\",\"created\"}"),
     runImportNote},
    {QStringLiteral("print-page"),
     QStringLiteral("print-page [--title TEXT] [--theme ID]  HTML fragment on stdin -> the print page"), runPrintPage,
     widgetApplication},
    {QStringLiteral("print-pdf"),
     QStringLiteral("print-pdf [--title TEXT] [--theme ID] --pdf OUT  HTML fragment on stdin -> the page printed "
                    "into a PDF"),
     runPrintPdf, widgetApplication},
};

} // namespace
} // namespace tessaly::dev
