/*
 * Scans an HTML string once from left to right and sums it up in an HtmlShape. htmlShape jumps
 * from one < to the next, passes the text between tags through decodeEntities, and keeps a stack
 * of open elements against which end tags are matched. When the nesting breaks it returns at once,
 * so the sets and the text then cover only what was read up to there; check wellNested before
 * comparing the rest.
 */
#pragma once

// A small reader of the HTML the program writes, for the fuzz oracles: are
// the tags well nested, which elements and attributes occur, and what text
// does a reader see. Not a general HTML parser: it knows the shapes the
// renderers write (quoted attribute values, escaped text).

#include <QList>
#include <QSet>
#include <QString>

namespace tessaly::fuzz {

struct HtmlShape {
    bool wellNested = true;
    QSet<QString> elements;
    QSet<QString> attributes;
    QString text; // entities decoded; the content of style and script left out
};

// Decodes once only: &amp;lt; gives &lt;, since the loop goes on after the first semicolon and lt;
// is then plain text. An unknown name stays as written, so it shows up as a difference in the
// text.
inline QString decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char(';'), i);
        // With no semicolon left no entity can follow, so the rest is copied raw.
        if (end < 0) {
            out += text.mid(i);
            break;
        }
        const QStringView entity = text.mid(i + 1, end - i - 1);
        if (entity == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (entity == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (entity == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (entity == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (entity.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // #x27 in base 16 and #39 in base 10 both give 39, the apostrophe.
            const uint code = entity.startsWith(QLatin1String("#x")) ? entity.mid(2).toUInt(&ok, 16)
                                                                      : entity.mid(1).toUInt(&ok, 10);
            if (!ok)
                return out + text.mid(i).toString(); // not an entity this program writes
            const char32_t scalar = char32_t(code);
            out += QString::fromUcs4(&scalar, 1);
        } else {
            out += text.mid(i, end - i + 1);
        }
        i = end;
    }
    return out;
}

inline HtmlShape htmlShape(const QString &html)
{
    static const QSet<QString> voidElements{QStringLiteral("br"),  QStringLiteral("hr"),   QStringLiteral("img"),
                                            QStringLiteral("meta"), QStringLiteral("link"), QStringLiteral("input")};
    HtmlShape shape;
    QList<QString> open;
    qsizetype textStart = 0;
    qsizetype i = 0;
    // Captures textStart by reference: it must be moved past each tag before the next call, or the
    // tag itself would land in the text.
    const auto flushText = [&](qsizetype end) { shape.text += decodeEntities(QStringView(html).mid(textStart, end - textStart)); };
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        flushText(i);
        // Handled before the search for >, as a comment may hold < and > of its own. One without
        // an end swallows the rest of the input and does not count as broken nesting.
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i);
            i = end < 0 ? html.size() : end + 3;
            textStart = i;
            continue;
        }
        // Takes the first >, even inside a quoted value, so the writer has to escape it there.
        // With title="x>y" the tag is cut after x, the quote stays open, and the quoted check
        // below reports it.
        const qsizetype close = html.indexOf(QLatin1Char('>'), i);
        if (close < 0) {
            shape.wellNested = false;
            return shape;
        }
        const QStringView tag = QStringView(html).mid(i + 1, close - i - 1);
        i = close + 1;
        textStart = i;
        if (tag.startsWith(QLatin1Char('!')))
            continue; // <!DOCTYPE html>
        if (tag.startsWith(QLatin1Char('/'))) {
            const QString name = tag.mid(1).trimmed().toString();
            // Exact match with the innermost open element: after em and strong are opened, an end
            // tag for em fails here.
            if (open.isEmpty() || open.last() != name) {
                shape.wellNested = false;
                return shape;
            }
            open.removeLast();
            continue;
        }
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !tag[nameEnd].isSpace() && tag[nameEnd] != QLatin1Char('/'))
            ++nameEnd;
        const QString name = tag.left(nameEnd).toString();
        shape.elements.insert(name);
        // Attribute names: the words before "=" outside quoted values.
        bool quoted = false;
        // Start of the current word, or -1. In a href="x" the word starts at 2 and the = at 6 ends
        // it, giving href. Only letters and hyphens make a word, and one without a value is
        // recorded too.
        qsizetype wordStart = -1;
        for (qsizetype k = nameEnd; k < tag.size(); ++k) {
            const QChar c = tag[k];
            if (c == QLatin1Char('"')) {
                quoted = !quoted;
                continue;
            }
            if (quoted)
                continue;
            if (c.isLetter() || c == QLatin1Char('-')) {
                if (wordStart < 0)
                    wordStart = k;
            } else {
                if (wordStart >= 0)
                    shape.attributes.insert(tag.mid(wordStart, k - wordStart).toString());
                wordStart = -1;
            }
        }
        if (wordStart >= 0)
            shape.attributes.insert(tag.mid(wordStart).toString());
        if (quoted) {
            shape.wellNested = false;
            return shape;
        }
        // No end tag will come for these, so a pushed name would make the next end tag mismatch.
        if (voidElements.contains(name) || tag.endsWith(QLatin1Char('/')))
            continue;
        if (name == QLatin1String("style") || name == QLatin1String("script")) {
            const qsizetype end = html.indexOf(QStringLiteral("</%1>").arg(name), i);
            if (end < 0) {
                shape.wellNested = false;
                return shape;
            }
            // The 3 counts the characters </ and >, so for style it skips 5 + 3 = 8.
            i = end + name.size() + 3;
            textStart = i;
            continue;
        }
        open.push_back(name);
    }
    flushText(html.size());
    // Earlier breaks have already returned, so what decides here is whether an element is still
    // open.
    shape.wellNested = shape.wellNested && open.isEmpty();
    return shape;
}

} // namespace tessaly::fuzz
