/*
 * Splits text into lower-case tokens and tests whether query tokens begin target tokens in order.
 * tokenizeInto() does the splitting on one of three paths, from plain ASCII to full grapheme
 * clusters, and tokenize() copies its spans out as strings. bestMatch() and matches() tokenize
 * what they are given as text and leave the comparison to prefixesInOrder(). Both turn away empty
 * token lists first, because an empty query would otherwise match everything.
 */
#include "FuzzyMatcher.h"

#include <QTextBoundaryFinder>

namespace tessaly {

namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'.' || c == u'@' || c == u'_' || c == u'-';
}

bool splitsAt(QStringView cluster)
{
    // A separator carrying a combining mark is a longer cluster and does not split, while white
    // space splits by its first scalar whatever follows it.
    if (cluster.size() == 1 && isSeparator(cluster[0]))
        return true;
    const char32_t first = QStringView(cluster).toUcs4().value(0);
    return QChar::isSpace(first);
}

// Below U+0300 (where combining marks begin) every character is a cluster of
// its own, except CR LF, which is white space either way.
bool simpleText(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// The same five characters as isSeparator(), which does the splitting; a change to one needs the
// other.
const QSet<QChar> &FuzzyMatcher::separators()
{
    static const QSet<QChar> set = {u'/', u'.', u'@', u'_', u'-'};
    return set;
}

// Appends without clearing, so spans of several texts can share one buffer. Spans hold offsets,
// not pointers, and stay valid when the buffer grows and moves.
void FuzzyMatcher::tokenizeInto(const QString &text, QString &buffer, QList<Span> &spans)
{
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start) {
            const QString token = text.mid(start, end - start).toLower();
            // The length is taken after lower-casing, which can change it: U+0130 becomes two code
            // units.
            spans.push_back({buffer.size(), token.size()});
            buffer += token;
        }
    };
    if (isAscii(text)) {
        // The common case, without a case-mapping table: only A to Z change.
        const QChar *data = text.constData();
        // Runs one step past the last character so that the final token is written too; the size
        // check comes first and keeps that step from reading a character. With "Buy milk" and an
        // empty buffer, i = 3 writes "buy" as span (0, 3), and i = 8 writes "milk" as span (3, 4).
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isSeparator(data[i]) && !data[i].isSpace())
                continue;
            // Two splitting characters in a row leave nothing between them, and no empty token is
            // made.
            if (i > start) {
                const qsizetype at = buffer.size();
                buffer.resize(at + (i - start));
                QChar *out = buffer.data() + at;
                for (qsizetype j = start; j < i; ++j) {
                    const char16_t c = data[j].unicode();
                    out[j - start] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
                }
                spans.push_back({at, i - start});
            }
            start = i + 1;
        }
        return;
    }
    if (simpleText(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (isSeparator(c) || c.isSpace()) {
                flush(i);
                start = i + 1;
            }
        }
        flush(text.size());
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusterStart = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (splitsAt(QStringView(text).mid(clusterStart, end - clusterStart))) {
            // The token ends before the splitting cluster, and the next one starts after the whole
            // of it, however many code units it has.
            flush(clusterStart);
            start = end;
        }
        clusterStart = end;
    }
    flush(text.size());
}

QStringList FuzzyMatcher::tokenize(const QString &text) const
{
    QString buffer;
    QList<Span> spans;
    tokenizeInto(text, buffer, spans);
    QStringList tokens;
    tokens.reserve(spans.size());
    for (const Span &span : spans)
        tokens.push_back(buffer.mid(span.start, span.length));
    return tokens;
}

FuzzyMatcher::MatchResult FuzzyMatcher::bestMatch(const QString &query, const QList<QStringList> &candidates) const
{
    const QStringList queryTokens = tokenize(query);
    if (queryTokens.isEmpty())
        return MatchResult::none();
    MatchResult result;
    for (int i = 0; i < candidates.size(); ++i) {
        // The query is lower-cased by now but the candidates are compared as given, so they must
        // already be in lower case to match.
        if (!candidates[i].isEmpty() && prefixesInOrder(queryTokens, candidates[i]))
            result.indices.push_back(i);
    }
    if (result.indices.isEmpty())
        return MatchResult::none();
    result.kind = result.indices.size() == 1 ? MatchResult::Kind::unique : MatchResult::Kind::ambiguous;
    return result;
}

bool FuzzyMatcher::matches(const QStringList &queryTokens, const QString &text) const
{
    if (queryTokens.isEmpty())
        return false;
    const QStringList textTokens = tokenize(text);
    if (textTokens.isEmpty())
        return false;
    // Callers may pass tokens of their own making; tokenize() has lower-cased
    // the text's already.
    QStringList query;
    query.reserve(queryTokens.size());
    for (const QString &q : queryTokens)
        query.push_back(q.toLower());
    // Order counts: for the text "Buy milk", the tokens "mi", "buy" fail, since "mi" uses up
    // "milk" and nothing is left for "buy".
    return prefixesInOrder(query, textTokens);
}

} // namespace tessaly
