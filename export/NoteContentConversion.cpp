/*
 * Parses raw note text into items and writes each one out in a single pass, as Markdown or as
 * HTML. Both methods get their items from itemsOf, so they see the same parse and differ only in
 * what they write per type. Types without a case fall to the default branch and add nothing, so a
 * new item type stays out of both outputs until it gets a case in each switch.
 */
#include "NoteContentConversion.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

namespace tessaly {

namespace {

QList<ProcessedItem> itemsOf(const QString &rawText)
{
    // Built on the first call and shared by later ones, since the default prefixes do not depend
    // on the note.
    static const MarkupParser parser(PrefixMapping::defaults());
    return BlockParser().process(parser, rawText, {}, false);
}

} // namespace

QString NoteContentConversion::noteMarkdown(const QString &rawText)
{
    QString result;
    for (const ProcessedItem &item : itemsOf(rawText)) {
        // Delimiter lines only mark where a block starts or ends; the items inside carry the text.
        if (item.isBlockDelimiter)
            continue;
        const QString &content = item.content;
        switch (item.type) {
        case ItemType::heading:
            result += QStringLiteral("## ") + content + QStringLiteral("\n\n");
            break;
        case ItemType::task:
            // List items end in one line break so that neighbours form one list, while headings,
            // quotes and paragraphs end in a blank line. A heading "Plan" and a task "Call" give
            // "## Plan", a blank line, then "- [ ] Call".
            result += QStringLiteral("- [ ] ") + content + u'\n';
            break;
        case ItemType::highlight:
            result += QStringLiteral("> **") + content + QStringLiteral("**\n\n");
            break;
        case ItemType::question:
            result += QStringLiteral("> *") + content + QStringLiteral("*\n\n");
            break;
        case ItemType::quotation:
            result += QStringLiteral("> ") + content + QStringLiteral("\n\n");
            break;
        case ItemType::bullet:
            result += QStringLiteral("- ") + content + u'\n';
            break;
        case ItemType::numbered:
            result += QStringLiteral("1. ") + content + u'\n';
            break;
        case ItemType::code:
            // Inside a block each line is indented by four spaces, which Markdown reads as a code
            // block; a single code item gets backticks instead.
            result += item.isBlock ? QStringLiteral("    ") + content + u'\n' : u'`' + content + QStringLiteral("`\n");
            break;
        case ItemType::plainText:
            if (!content.isEmpty())
                result += content + QStringLiteral("\n\n");
            break;
        default:
            break;
        }
    }
    return result;
}

QString NoteContentConversion::noteHTML(const QString &rawText, const QString &title)
{
    // The title comes from outside (a file name, another program) and is
    // escaped like every item's text.
    QString result = QStringLiteral("<html><body><h1>") + htmlEscaped(title) + QStringLiteral("</h1>");
    for (const ProcessedItem &item : itemsOf(rawText)) {
        if (item.isBlockDelimiter || item.type == ItemType::comment)
            continue;
        if (item.type == ItemType::plainText && item.content.isEmpty())
            continue;
        // The tags go in unescaped and are read as Latin-1, so pass only fixed ASCII markup; the
        // item's text goes through InlineFormatter.
        const auto wrapped = [&](const char *open, const char *close) {
            result += QLatin1String(open);
            InlineFormatter::appendHTML(result, item.content);
            result += QLatin1String(close);
        };
        switch (item.type) {
        case ItemType::heading:
            wrapped("<h2>", "</h2>");
            break;
        case ItemType::task:
            // Written out without wrapped because the ballot box character lies outside Latin-1.
            result += QStringLiteral("<p>\u2610 ");
            InlineFormatter::appendHTML(result, item.content);
            result += QStringLiteral("</p>");
            break;
        case ItemType::highlight:
            wrapped("<p><strong>", "</strong></p>");
            break;
        case ItemType::question:
            wrapped("<p><em>", "</em></p>");
            break;
        case ItemType::quotation:
            wrapped("<blockquote>", "</blockquote>");
            break;
        case ItemType::bullet:
        case ItemType::numbered:
            wrapped("<li>", "</li>");
            break;
        case ItemType::code:
            wrapped("<code>", "</code>");
            break;
        case ItemType::plainText:
            wrapped("<p>", "</p>");
            break;
        default:
            break;
        }
    }
    return result + QStringLiteral("</body></html>");
}

} // namespace tessaly
