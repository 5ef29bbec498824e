#include "InlineFormatter.h"

#include "HtmlEscaped.h"
#include "Utf16Scan.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

// A star run of one to three stars or a backtick. The text between markers
// is not a token of its own: it lives in the resolved-text pool, and each
// marker records where the pool stood when it was met. That keeps the
// working set small, which matters on long lines.
struct Marker {
    qsizetype position;  // UTF-16 position of the (first) marker character in the input
    qsizetype poolEnd;   // size of the pool when the marker was met
    qsizetype partner;   // index of the paired marker, or -1
    quint8 stars;        // 0 for a backtick
    bool inCode = false; // lies strictly inside a code span
    bool opener = false;
    qsizetype outputStart = -1; // a paired opener's position in the result text, from the output pass

    bool isBacktick() const { return stars == 0; }
    qsizetype length() const { return isBacktick() ? 1 : stars; }
};

// The scalar that ends just before a UTF-16 position, and the one that
// starts at it; markers only ever need their immediate neighbours.
char32_t scalarBefore(QStringView s, qsizetype i)
{
    const char16_t unit = s[i - 1].unicode();
    if (QChar::isLowSurrogate(unit) && i >= 2 && s[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(s[i - 2].unicode(), unit);
    return unit; // a lone surrogate stands for itself
}

char32_t scalarAt(QStringView s, qsizetype i)
{
    const char16_t unit = s[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, s[i + 1].unicode());
    return unit;
}

bool isWhiteSpace(char32_t c)
{
    // QChar::isSpace covers exactly the Unicode White_Space property.
    return QChar::isSpace(c);
}

QLatin1String openingTag(InlineStyle style)
{
    switch (style) {
    case InlineStyle::italic: return QLatin1String("<em>");
    case InlineStyle::bold: return QLatin1String("<strong>");
    case InlineStyle::boldItalic: return QLatin1String("<strong><em>");
    case InlineStyle::code: return QLatin1String("<code>");
    }
    return QLatin1String("");
}

QLatin1String closingTag(InlineStyle style)
{
    switch (style) {
    case InlineStyle::italic: return QLatin1String("</em>");
    case InlineStyle::bold: return QLatin1String("</strong>");
    case InlineStyle::boldItalic: return QLatin1String("</em></strong>");
    case InlineStyle::code: return QLatin1String("</code>");
    }
    return QLatin1String("");
}

} // namespace

QString inlineStyleName(InlineStyle style)
{
    switch (style) {
    case InlineStyle::italic: return QStringLiteral("italic");
    case InlineStyle::bold: return QStringLiteral("bold");
    case InlineStyle::boldItalic: return QStringLiteral("boldItalic");
    case InlineStyle::code: return QStringLiteral("code");
    }
    return {};
}

InlineFormatResult InlineFormatter::parse(const QString &input)
{
    InlineFormatResult result;
    if (input.isEmpty())
        return result;

    const QStringView source(input);
    const qsizetype n = source.size();

    // Markers and resolved text. Escapes resolve here, so they hold inside
    // code spans too. Stars, backticks and backslashes are ASCII, so the scan
    // walks UTF-16 units and copies every other stretch of input as it is.
    // Item texts are short: the working lists of a parse live on the stack
    // unless a text has many markers, which spares four allocations per
    // parse (with those of appendHTML(), 1 of 33 M instructions for
    // rendering a 10,000-line note to HTML).
    QVarLengthArray<Marker, 32> markers;
    // Every star or backtick may become a marker; reserving that bound once
    // spares the copies of a growing vector on long lines.
    markers.reserve(Utf16Scan::count<Utf16Scan::AnyOf<u'*', u'`'>>(source));
    QString pool; // all text between markers, back to back
    pool.reserve(n);
    // Where in the pool an escaped character stands, its backslash left out.
    QVarLengthArray<qsizetype, 8> escapes;
    qsizetype copyFrom = 0; // start in the input of text not yet copied to the pool
    auto copyUpTo = [&](qsizetype i) {
        if (i > copyFrom)
            pool += source.mid(copyFrom, i - copyFrom);
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t c = source[i].unicode();
        if (c == u'*') {
            copyUpTo(i);
            qsizetype run = 1;
            while (i + run < n && source[i + run] == QLatin1Char('*'))
                ++run;
            if (run <= 3)
                markers.push_back({i, pool.size(), -1, quint8(run)});
            else
                pool += source.mid(i, run); // four or more stars are never a marker
            i += run;
            copyFrom = i;
        } else if (c == u'\\') {
            const char16_t next = i + 1 < n ? source[i + 1].unicode() : 0;
            if (next == u'*' || next == u'`' || next == u'\\') {
                copyUpTo(i);
                escapes.push_back(pool.size());
                pool += QChar(next);
                i += 2;
                copyFrom = i;
            } else {
                ++i; // the backslash stays in the text
            }
        } else if (c == u'`') {
            copyUpTo(i);
            markers.push_back({i, pool.size(), -1, 0});
            ++i;
            copyFrom = i;
        } else {
            ++i;
        }
    }
    copyUpTo(n);

    // Flanking is read in the raw input: an escape's backslash next to a
    // marker counts as a neighbour that is not white space.
    auto canClose = [&](const Marker &m) { return m.position > 0 && !isWhiteSpace(scalarBefore(source, m.position)); };
    auto canOpen = [&](const Marker &m) {
        const qsizetype after = m.position + m.length();
        return after < n && !isWhiteSpace(scalarAt(source, after));
    };
    // At least one token (another marker, or some text) lies between two markers.
    auto apart = [&](qsizetype a, qsizetype b) {
        return b - a > 1 || markers[size_t(b)].poolEnd > markers[size_t(a)].poolEnd;
    };
    auto pair = [&](qsizetype open, qsizetype close) {
        markers[size_t(open)].partner = close;
        markers[size_t(open)].opener = true;
        markers[size_t(close)].partner = open;
    };

    const qsizetype count = qsizetype(markers.size());

    // Code spans: only the backtick on top of the stack is ever tried.
    QVarLengthArray<qsizetype, 16> backticks;
    for (qsizetype k = 0; k < count; ++k) {
        const Marker &m = markers[size_t(k)];
        if (!m.isBacktick())
            continue;
        if (canClose(m) && !backticks.empty() && apart(backticks.back(), k)) {
            pair(backticks.back(), k);
            backticks.pop_back();
        } else if (canOpen(m)) {
            backticks.push_back(k);
        }
    }
    // Spans pair like brackets, so a depth count tells which markers lie
    // strictly inside one, in one pass even for deeply nested spans.
    int depth = 0;
    for (Marker &m : markers) {
        if (m.isBacktick() && m.partner >= 0 && !m.opener)
            --depth;
        m.inCode = depth > 0;
        if (m.isBacktick() && m.opener)
            ++depth;
    }

    // Emphasis. A closer pairs with the nearest open run of its own length
    // and removes only that entry; runs of other lengths stay open. One stack
    // per length gives that nearest entry at once, so a line full of runs
    // that never pair costs no search.
    std::array<QVarLengthArray<qsizetype, 16>, 3> openers;
    for (qsizetype k = 0; k < count; ++k) {
        const Marker &m = markers[size_t(k)];
        if (m.isBacktick() || m.inCode)
            continue;
        auto &stack = openers[size_t(m.stars - 1)];
        if (canClose(m) && !stack.empty() && apart(stack.back(), k)) {
            pair(stack.back(), k);
            stack.pop_back();
        } else if (canOpen(m)) {
            stack.push_back(k);
        }
    }

    // Output, positions in UTF-16 units of the result text.
    result.text.reserve(pool.size() + 16);
    const QStringView poolView(pool);
    qsizetype copied = 0;
    const auto gap = [&result](qsizetype at) {
        if (result.gaps.isEmpty() || result.gaps.back() != at)
            result.gaps.push_back(at);
    };
    // The pool up to `end`, with the gaps of the escapes in it.
    qsizetype escape = 0;
    const auto copyPool = [&](qsizetype end) {
        for (; escape < escapes.size() && escapes[escape] < end; ++escape)
            gap(result.text.size() + escapes[escape] - copied);
        result.text += poolView.mid(copied, end - copied);
        copied = end;
    };
    for (Marker &m : markers) {
        copyPool(m.poolEnd);
        if (m.partner >= 0)
            gap(result.text.size());
        if (m.partner < 0) {
            if (m.isBacktick())
                result.text += QLatin1Char('`');
            else
                result.text += QLatin1String("***", m.stars);
        } else if (m.opener) {
            m.outputStart = result.text.size();
        } else {
            InlineStyle style = InlineStyle::code;
            if (!m.isBacktick())
                style = m.stars == 1 ? InlineStyle::italic : m.stars == 2 ? InlineStyle::bold : InlineStyle::boldItalic;
            const qsizetype from = markers[size_t(m.partner)].outputStart;
            result.formats.push_back({{from, result.text.size() - from}, style});
        }
    }
    copyPool(pool.size());
    return result;
}

namespace {

// Most item texts hold no star, backtick or backslash; for them the stripped
// text is the input and the HTML its escaped form, and the parse is skipped.
// Every item is asked, so eight units are compared at once where the
// processor can (the unit-by-unit loop was 5% of rendering to Markdown).
bool mayHoldMarkers(QStringView text) { return Utf16Scan::indexOf<Utf16Scan::AnyOf<u'*', u'`', u'\\'>>(text) >= 0; }

} // namespace

QString InlineFormatter::stripMarkers(const QString &input)
{
    return mayHoldMarkers(input) ? parse(input).text : input;
}

QString InlineFormatter::toHTML(const QString &input)
{
    QString html;
    appendHTML(html, input);
    return html;
}

void InlineFormatter::appendHTML(QString &html, const QString &input)
{
    if (!mayHoldMarkers(input)) {
        appendHtmlEscaped(html, input);
        return;
    }
    const InlineFormatResult parsed = parse(input);
    const QString &text = parsed.text;

    // Outer ranges first: by location, the longer one first, and for equal
    // ranges the order the parse gave. Empty ranges would only add empty tags.
    // On the stack for the usual short item text, as in parse().
    QVarLengthArray<InlineFormat, 16> formats;
    formats.reserve(size_t(parsed.formats.size()));
    for (const InlineFormat &f : parsed.formats) {
        if (f.range.length > 0)
            formats.push_back(f);
    }
    if (formats.empty()) {
        appendHtmlEscaped(html, text);
        return;
    }
    std::stable_sort(formats.begin(), formats.end(), [](const InlineFormat &a, const InlineFormat &b) {
        if (a.range.location != b.range.location)
            return a.range.location < b.range.location;
        return a.range.length > b.range.length;
    });

    QVarLengthArray<qsizetype, 32> boundaries;
    boundaries.reserve(formats.size() * 2);
    for (const InlineFormat &f : formats) {
        boundaries.push_back(f.range.location);
        boundaries.push_back(f.range.end());
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    // How many of the open formats end at each position, so that closing
    // looks down the stack only as far as it must.
    QVarLengthArray<int, 256> openEnding(text.size() + 1);
    std::fill(openEnding.begin(), openEnding.end(), 0);
    QVarLengthArray<size_t, 16> open; // indices into formats, innermost last
    html.reserve(html.size() + text.size() + text.size() / 2 + 32);
    qsizetype cursor = 0;
    size_t next = 0;
    QVarLengthArray<size_t, 16> toOpen;
    for (const qsizetype pos : boundaries) {
        appendHtmlEscaped(html, QStringView(text).mid(cursor, pos - cursor));
        cursor = pos;

        toOpen.clear();
        if (int ending = openEnding[size_t(pos)]) {
            // Close down to the deepest format that ends here; the ones above
            // it that go on are opened again right after, which keeps the
            // tags well nested when ranges cross.
            while (ending > 0) {
                const size_t top = open.back();
                open.pop_back();
                html += closingTag(formats[top].style);
                if (formats[top].range.end() == pos) {
                    --ending;
                } else {
                    --openEnding[size_t(formats[top].range.end())];
                    toOpen.push_back(top);
                }
            }
            openEnding[size_t(pos)] = 0;
            std::reverse(toOpen.begin(), toOpen.end());
        }
        while (next < size_t(formats.size()) && formats[next].range.location == pos)
            toOpen.push_back(next++);
        std::stable_sort(toOpen.begin(), toOpen.end(), [&](size_t a, size_t b) {
            return formats[a].range.end() > formats[b].range.end();
        });
        for (const size_t f : toOpen) {
            html += openingTag(formats[f].style);
            open.push_back(f);
            ++openEnding[size_t(formats[f].range.end())];
        }
    }
    appendHtmlEscaped(html, QStringView(text).mid(cursor));
}

} // namespace tessaly
