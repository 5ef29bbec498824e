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

const QSet<QChar> &FuzzyMatcher::separators()
{
    static const QSet<QChar> set = {u'/', u'.', u'@', u'_', u'-'};
    return set;
}

QStringList FuzzyMatcher::tokenize(const QString &text) const
{
    QStringList tokens;
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start)
            tokens.push_back(text.mid(start, end - start).toLower());
    };
    if (isAscii(text)) {
        // The common case, without a case-mapping table: only A to Z change.
        tokens.reserve(8);
        const QChar *data = text.constData();
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isSeparator(data[i]) && !data[i].isSpace())
                continue;
            if (i > start) {
                QString token(i - start, Qt::Uninitialized);
                QChar *out = token.data();
                for (qsizetype j = start; j < i; ++j) {
                    const char16_t c = data[j].unicode();
                    out[j - start] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
                }
                tokens.push_back(std::move(token));
            }
            start = i + 1;
        }
        return tokens;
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
        return tokens;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusterStart = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (splitsAt(QStringView(text).mid(clusterStart, end - clusterStart))) {
            flush(clusterStart);
            start = end;
        }
        clusterStart = end;
    }
    flush(text.size());
    return tokens;
}

bool FuzzyMatcher::inOrderPrefixMatch(const QStringList &query, const QStringList &target, bool lowerCase)
{
    qsizetype position = 0;
    for (const QString &q : query) {
        const QString token = lowerCase ? q.toLower() : q;
        bool found = false;
        while (position < target.size()) {
            const QString &t = target[position++];
            if (lowerCase ? t.toLower().startsWith(token) : t.startsWith(token)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

FuzzyMatcher::MatchResult FuzzyMatcher::bestMatch(const QString &query, const QList<QStringList> &candidates) const
{
    const QStringList queryTokens = tokenize(query);
    if (queryTokens.isEmpty())
        return MatchResult::none();
    MatchResult result;
    for (int i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].isEmpty() && inOrderPrefixMatch(queryTokens, candidates[i], false))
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
    return inOrderPrefixMatch(queryTokens, textTokens, true);
}

} // namespace tessaly
