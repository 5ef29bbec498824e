// The note as text: what the rendered pane copies and exports (copy texts,
// rendered Markdown and HTML, the HTML page), the stylizer, math number
// typography, rich text and its RTF, and the clipboard. Text outputs are
// printed exactly as produced, with no line feed added.

#include "DevCommand.h"
#include "RenderedNote.h"

#include "TessalyCore/JsonWriter.h"
#include "platform/ClipboardPasteboard.h"
#include "rendered/CopyBuilder.h"
#include "rendered/CopyToPasteboard.h"
#include "rendered/HtmlPage.h"
#include "rendered/MathTypography.h"
#include "rendered/RenderedViewModel.h"
#include "rendered/RichText.h"
#include "rendered/RtfWriter.h"
#include "rendered/TextStylizer.h"
#include "rendered/widgets/DesktopRichTextFonts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tessaly::dev {
namespace {

// "--quotes JSON": {"TICKER":{"price":1.5,"name":"…"}}, the name optional.
QuoteTable quotesOption(Args &args)
{
    const auto text = args.option(QStringLiteral("--quotes"));
    if (!text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON is not enough: an array such as [1] parses without error but is refused, because
    // the tickers are the keys of an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw UsageError(QStringLiteral("--quotes is not a JSON object"));
    QuoteTable quotes;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // toObject() gives an empty object for any other kind of value, so the lookups can come
        // before the check that refuses such an entry.
        const QJsonObject quote = it.value().toObject();
        // A missing name reads as undefined, which is allowed. An explicit null is neither
        // undefined nor a string and is refused, as is {"ABC":{"price":"1.5"}}, whose price is
        // text.
        const QJsonValue name = quote.value(QStringLiteral("name"));
        if (!it.value().isObject() || !quote.value(QStringLiteral("price")).isDouble()
            || !(name.isUndefined() || name.isString()))
            throw UsageError(QStringLiteral("--quotes: %1 needs a number \"price\" and at most a text \"name\"")
                                 .arg(it.key()));
        // The name is set only if one was given; otherwise the field keeps its default.
        CachedQuote cached;
        cached.price = quote.value(QStringLiteral("price")).toDouble();
        if (name.isString())
            cached.name = name.toString();
        quotes.insert(it.key(), cached);
    }
    return quotes;
}

// The options of the commands over a whole note: the note's own (those of
// `sections`), the typography locale, the two formatting settings and the
// quote table.
struct NoteCommandOptions {
    // Also carries the formatting settings, which readNoteCommandOptions adds to its settings map.
    RenderedNote::Options note;
    QLocale locale;
    // Used in two ways: prepare() hands it to the model, and runCopy passes it to CopyBuilder
    // directly.
    QuoteTable quotes;
};

// Shared by copy, rendered-markdown and rendered-html. It does not call finish(), so each command
// can still read its own options afterwards.
NoteCommandOptions readNoteCommandOptions(Args &args)
{
    NoteCommandOptions options;
    options.note = RenderedNote::readOptions(args);
    options.locale = localeOption(args);
    // The settings are written only when a flag is given, so without the flags this function
    // leaves both keys as readOptions() made them.
    if (args.flag(QStringLiteral("--no-smart-typography")))
        options.note.settings.insert(QStringLiteral("smartTypography"), false);
    // The stored key says "disabled" while the flag switches formatting on, hence the false.
    if (args.flag(QStringLiteral("--inline-formatting")))
        options.note.settings.insert(QStringLiteral("inlineFormattingDisabled"), false);
    options.quotes = quotesOption(args);
    return options;
}

// Call this before asking the model for sections, Markdown or HTML, so that the output is made
// with the chosen locale and quotes.
void prepare(RenderedViewModel &model, const NoteCommandOptions &options)
{
    model.setLocale(options.locale);
    // The function keeps its own copy of the table, so it still works if the options are gone
    // before the model is.
    model.setStockQuoteSource([quotes = options.quotes] { return quotes; });
}

// Returns a pointer into the given list, or null if no section has the key. The pointer holds only
// while that list lives unchanged, so do not pass a temporary.
const RenderedSection *findSection(const QList<RenderedSection> &sections, const QString &key)
{
    const auto it = std::find_if(sections.cbegin(), sections.cend(),
                                 [&](const RenderedSection &section) { return section.id() == key; });
    return it == sections.cend() ? nullptr : &*it;
}

// Same contract as findSection: the result points into the list and is null when the id is not
// found.
const CategoryGroup *findGroup(const QList<CategoryGroup> &groups, const QString &id)
{
    const auto it =
        std::find_if(groups.cbegin(), groups.cend(), [&](const CategoryGroup &group) { return group.id() == id; });
    return it == groups.cend() ? nullptr : &*it;
}

int runCopy(Args &args)
{
    const NoteCommandOptions options = readNoteCommandOptions(args);
    const auto sectionKey = args.option(QStringLiteral("--section"));
    const auto groupId = args.option(QStringLiteral("--group"));
    // The options are read before the positional argument, and finish() follows once everything
    // has been taken.
    const QString formatName = args.positional(QStringLiteral("copy format (plain, markdown or richText)"));
    args.finish();
    const auto format = copyFormatFromRawValue(formatName);
    if (!format)
        throw UsageError(QStringLiteral("unknown copy format: ") + formatName);
    const QString text = readStdinText();

    RenderedNote note(options.note, text);
    RenderedViewModel &model = note.model();
    prepare(model, options);
    // Kept as a reference, because the section and group pointers below point into this list.
    const QList<RenderedSection> &sections = model.sections();

    // Stays null when --section is not given, which means the whole note further down.
    const RenderedSection *section = nullptr;
    if (sectionKey) {
        section = findSection(sections, *sectionKey);
        if (!section)
            throw UsageError(QStringLiteral("--section: no section \"%1\"").arg(*sectionKey));
    }
    // A group takes precedence over a section. With both options the section only narrows the
    // search, and the copy text is that of the group alone.
    if (groupId) {
        const CategoryGroup *group = nullptr;
        for (const RenderedSection &candidate : sections) {
            // Compares addresses, which works because section points into the very list being
            // walked.
            if (section && &candidate != section)
                continue;
            // The assignment is intended: it stores the found group and tests it for null in one
            // step. Without --section, the first section that has the id decides.
            if ((group = findGroup(candidate.categoryGroups, *groupId)))
                break;
        }
        if (!group)
            throw UsageError(QStringLiteral("--group: no group \"%1\"").arg(*groupId));
        writeOut(CopyBuilder::groupCopyText(*group, model.findDirectives(), options.quotes, *format));
    } else if (section) {
        writeOut(CopyBuilder::sectionCopyText(section->heading, section->categoryGroups, model.findDirectives(),
                                              options.quotes, *format));
    } else {
        writeOut(CopyBuilder::documentCopyText(sections, model.findDirectives(), options.quotes, *format));
    }
    return 0;
}

int runRenderedMarkdown(Args &args)
{
    const NoteCommandOptions options = readNoteCommandOptions(args);
    // Held as a plain int so that toInt() can fill it; it is wrapped in MarkdownFlavor at the
    // call.
    int flavor = MarkdownFlavor::standard;
    if (const auto text = args.option(QStringLiteral("--flavor"))) {
        bool ok = false;
        flavor = text->toInt(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("--flavor: not a whole number: ") + *text);
    }
    const bool includeMedia = !args.flag(QStringLiteral("--no-media"));
    args.finish();
    // The note is built from the text first and prepared second, since prepare() needs the model
    // the note owns.
    RenderedNote note(options.note, readStdinText());
    prepare(note.model(), options);
    writeOut(note.model().renderedMarkdown(MarkdownFlavor{flavor}, includeMedia));
    return 0;
}

int runRenderedHtml(Args &args)
{
    const NoteCommandOptions options = readNoteCommandOptions(args);
    args.finish();
    RenderedNote note(options.note, readStdinText());
    prepare(note.model(), options);
    writeOut(note.model().renderedHTML());
    return 0;
}

int runHtmlPage(Args &args)
{
    // A missing title is passed on as an empty QString, not treated as an error.
    const QString title = args.option(QStringLiteral("--title")).value_or(QString());
    args.finish();
    writeOut(HtmlPage::htmlDocument(title, readStdinText()));
    return 0;
}

// Gives one annotation as ready JSON text, which runStylize places in an array. Only a color
// swatch has the "color" key; any other kind is written as "smallCaps".
QString annotationJson(const StylizationAnnotation &annotation)
{
    JsonWriter json;
    const bool swatch = annotation.kind == StylizationAnnotation::Kind::colorSwatch;
    json.add(QStringLiteral("kind"), swatch ? "colorSwatch" : "smallCaps")
        .add(QStringLiteral("location"), qint64(annotation.range.location))
        .add(QStringLiteral("length"), qint64(annotation.range.length));
    if (swatch)
        json.add(QStringLiteral("color"), annotation.colorHex());
    return json.toString();
}

// Writes two numbers as a JSON array, so a shift at 5 by -2 becomes [5,-2].
QString pair(qint64 first, qint64 second) { return QStringLiteral("[%1,%2]").arg(first).arg(second); }

int runStylize(Args &args)
{
    const QLocale locale = localeOption(args);
    QList<Utf16Range> ranges;
    // --map may be repeated, and the mapped ranges are printed in the order in which they were
    // given.
    for (const QString &range : args.options(QStringLiteral("--map"))) {
        const QStringList parts = range.split(QLatin1Char(','));
        // Both start as false, so a wrong number of parts fails the same check as a bad number:
        // "4,2" gives location 4 and length 2, while "4" never reaches the parsing and is refused.
        bool locationOk = false;
        bool lengthOk = false;
        if (parts.size() == 2)
            ranges.push_back({parts[0].toLongLong(&locationOk), parts[1].toLongLong(&lengthOk)});
        if (!locationOk || !lengthOk)
            throw UsageError(QStringLiteral("--map needs LOCATION,LENGTH, not: ") + range);
    }
    args.finish();
    // The ranges are complete and the arguments finished before stdin is read, so a mistake in
    // --map is reported without waiting for input.
    const StylizationResult result = TextStylizer::stylize(readStdinItem(), TypographyLocale(locale));

    QStringList shifts, annotations, mapped;
    for (const RangeMap::Shift &shift : result.rangeMap.shifts)
        shifts.push_back(pair(shift.position, shift.delta));
    for (const StylizationAnnotation &annotation : result.annotations)
        annotations.push_back(annotationJson(annotation));
    // Sends each asked range through the map of this result, giving its place after the stylizing.
    for (const Utf16Range &range : std::as_const(ranges)) {
        const Utf16Range to = result.rangeMap.map(range);
        mapped.push_back(pair(to.location, to.length));
    }
    // The elements are JSON already, so they are only joined with commas and added with addRaw();
    // add() would take them for a string. An empty list gives [].
    const auto array = [](const QStringList &elements) {
        return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    writeLine(JsonWriter()
                  .add(QStringLiteral("text"), result.text)
                  .addRaw(QStringLiteral("shifts"), array(shifts))
                  .addRaw(QStringLiteral("annotations"), array(annotations))
                  .addRaw(QStringLiteral("mapped"), array(mapped))
                  .toString());
    return 0;
}

// A number as C's strtod reads it in the C locale ("1e3", "0x1p4", "inf",
// "nan"), the whole line and nothing else.
std::optional<double> cNumber(const QString &line)
{
    // Created once, on the first call, and kept for the life of the process. A fixed locale is
    // needed because plain strtod follows the process locale: where the decimal sign is a comma,
    // it would stop at the point in "1.5".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = line.toUtf8();
    // strtod skips leading white space by itself, so " 5" has to be refused here. The cast matters
    // because isspace is undefined for negative char values, which UTF-8 bytes can be.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The number must reach the end of the line. With "1.5x" reading stops after 3 of 4 bytes, so
    // the result is nullopt; when nothing can be read, end stays at the start and fails as well.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

int runMathNumber(Args &args)
{
    const TypographyLocale locale(localeOption(args));
    args.finish();
    QString text = readStdinText();
    // Drops the line feed that ends the last line. Otherwise "1\n2\n" would split into three
    // parts, and the empty third would be refused as a number.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // All lines are parsed before the first is printed, so a bad line leaves no partial output
    // behind.
    QList<double> values;
    // Splitting an empty text still gives one empty line, which would be an error; with this test,
    // empty input prints nothing and succeeds.
    if (!text.isEmpty()) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The index is kept for the error message, which counts lines from 1. An empty line in the
        // middle is an error too.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto value = cNumber(lines[i]);
            if (!value)
                throw UsageError(QStringLiteral("line %1 is not a number: %2").arg(i + 1).arg(lines[i]));
            values.push_back(*value);
        }
    }
    for (const double value : std::as_const(values))
        writeLine(MathTypography::formatMathNumber(locale, value));
    return 0;
}

int runMathSegments(Args &args)
{
    args.finish();
    // Segments are printed in the order they come in, and any role other than ticker is written as
    // "base".
    for (const MathTypography::Segment &segment : MathTypography::mathSegmentsText(readStdinItem())) {
        const bool ticker = segment.role == MathTypography::Segment::Role::ticker;
        writeLine(JsonWriter()
                      .add(QStringLiteral("text"), segment.text)
                      .add(QStringLiteral("role"), ticker ? "ticker" : "base")
                      .toString());
    }
    return 0;
}

int runRichText(Args &args)
{
    args.finish();
    // Runs of the same font and indent as one; empty runs left out.
    QList<RichTextRun> merged;
    // Each run is compared with the last one kept, not with the last one seen, so an empty run in
    // between does not stop its neighbors from being joined.
    for (const RichTextRun &run : RichText::richTextFromMarkdown(readStdinText())) {
        if (run.text.isEmpty())
            continue;
        // Both font and indent must match. Runs "a" and "b" with the same font and indent become
        // one run "ab"; a change in either starts a new one.
        if (!merged.isEmpty() && merged.back().font == run.font && merged.back().indent == run.indent)
            merged.back().text += run.text;
        else
            merged.push_back(run);
    }
    for (const RichTextRun &run : std::as_const(merged)) {
        JsonWriter json;
        json.add(QStringLiteral("text"), run.text);
        // A run may have no font. It is written as null, so the key is present on every line.
        if (run.font)
            json.add(QStringLiteral("font"), RichText::fontName(*run.font));
        else
            json.addNull(QStringLiteral("font"));
        writeLine(json.add(QStringLiteral("indent"), run.indent).toString());
    }
    return 0;
}

int runRtf(Args &args)
{
    args.finish();
    // Starts from the same Markdown conversion as runRichText, but passes the runs on as they are,
    // without joining them.
    const QByteArray rtf = RtfWriter::document(RichText::richTextFromMarkdown(readStdinText()), desktopRichTextFonts());
    // fromLatin1 turns each byte into the character with the same number, so no byte is dropped or
    // combined with another on the way to writeOut().
    writeOut(QString::fromLatin1(rtf));
    return 0;
}

int runPasteboard(Args &args)
{
    QList<CopyFormat> formats;
    // Takes positional arguments until none is left. Order and repeats are kept, because the
    // copies are made in just that sequence.
    while (const auto name = args.optionalPositional()) {
        const auto format = copyFormatFromRawValue(*name);
        if (!format)
            throw UsageError(QStringLiteral("unknown copy format: ") + *name);
        formats.push_back(*format);
    }
    args.finish();
    // Without this check a call with no format would copy nothing and merely list what the
    // clipboard already held.
    if (formats.isEmpty())
        throw UsageError(QStringLiteral("missing copy format (plain, markdown or richText)"));
    const QString text = readStdinText();
    ClipboardPasteboard &pasteboard = ClipboardPasteboard::general();
    // The same text is copied once per format, and the clipboard is looked at only after the last
    // copy, so the output shows the state the whole sequence leaves.
    for (const CopyFormat format : std::as_const(formats))
        copyToPasteboard(text, format, pasteboard, desktopRichTextFonts());
    QStringList types = pasteboard.types();
    // Sorted so that the output does not depend on the order in which the clipboard lists its
    // types.
    types.sort();
    for (const QString &type : std::as_const(types)) {
        // The data is read as UTF-8, and bytes that are not valid UTF-8 appear as replacement
        // characters.
        writeLine(JsonWriter()
                      .add(QStringLiteral("type"), type)
                      .add(QStringLiteral("text"), QString::fromUtf8(pasteboard.data(type)))
                      .toString());
    }
    return 0;
}

// Must stay above textCommands: constants in one source file are initialized from top to bottom,
// and the usage texts below are joined with this string while the registrar is built.
const QString noteOptions = QStringLiteral(
    "[--mapping JSON] [--locked NAME,NAME] [--blocks-disabled] [--hidden KEY,KEY] [--uplifted KEY,KEY] "
    "[--order KEY,KEY] [--locale NAME] [--no-smart-typography] [--inline-formatting] [--quotes JSON]");

// The entries for rtf and pasteboard also pass widgetApplication; these are the two commands here
// that call desktopRichTextFonts(). A new command that needs the fonts or the clipboard should be
// registered the same way.
const CommandRegistrar textCommands{
    {QStringLiteral("copy"),
     QStringLiteral("copy plain|markdown|richText [--section KEY] [--group ID] ") + noteOptions +
         QStringLiteral("\n                         note text on stdin -> the copy text of the note, a section "
                        "(__top__ for the untitled one) or a group"),
     runCopy},
    {QStringLiteral("rendered-markdown"),
     QStringLiteral("rendered-markdown [--flavor N] [--no-media] ") + noteOptions +
         QStringLiteral("\n                         note text on stdin -> the note as Markdown (0 standard, "
                        "1 Obsidian, 2 iA Writer, 3 Bear)"),
     runRenderedMarkdown},
    {QStringLiteral("rendered-html"),
     QStringLiteral("rendered-html ") + noteOptions +
         QStringLiteral("\n                         note text on stdin -> the note as an HTML fragment"),
     runRenderedHtml},
    {QStringLiteral("html-page"),
     QStringLiteral("html-page [--title TITLE]  HTML fragment on stdin -> the whole page around it"), runHtmlPage},
    {QStringLiteral("stylize"),
     QStringLiteral("stylize [--locale NAME] [--map LOC,LEN ...]  item text on stdin -> JSON: stylized text, "
                    "range map shifts, marks, mapped ranges"),
     runStylize},
    {QStringLiteral("math-number"),
     QStringLiteral("math-number [--locale NAME]  one number (C syntax) per stdin line -> its printed form per line"),
     runMathNumber},
    {QStringLiteral("math-segments"),
     QStringLiteral("math-segments          expression on stdin -> one JSON object per run (base or ticker)"),
     runMathSegments},
    {QStringLiteral("rich-text"),
     QStringLiteral("rich-text              Markdown on stdin -> one JSON object per rich text run"), runRichText},
    {QStringLiteral("rtf"), QStringLiteral("rtf                    Markdown on stdin -> the RTF document"), runRtf,
     widgetApplication},
    {QStringLiteral("pasteboard"),
     QStringLiteral("pasteboard FORMAT ...  text on stdin, copied in each format (plain, markdown, richText) in "
                    "turn -> the clipboard's forms, one JSON object each"),
     runPasteboard, widgetApplication},
};

} // namespace
} // namespace tessaly::dev
