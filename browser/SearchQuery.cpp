/*
 * Decides whether a text matches the browser's query, picks the line to show for it and marks the
 * matched parts. The constructor trims the query and settles the mode; both then stay as they are.
 * matches is the core: a substring search, an in-place walk for one word, or the tokenizer
 * otherwise. snippet and matchesALine build on it, and emphasisRuns prepares the query again so
 * that it follows the same mode.
 */
#include "SearchQuery.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessaly {

namespace {

bool isBlank(QChar c) { return c.isSpace() && !SearchQuery::isLineBreak(c); }

// The grapheme clusters of a text, in order.
QList<QStringView> clusters(QStringView text)
{
    // The views point into `text`, whose characters must outlive them.
    QList<QStringView> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // No empty cluster is kept: isBreakCluster reads the front without a check.
        if (end > start)
            result.push_back(text.mid(start, end - start));
        start = end;
    }
    return result;
}

bool isBreakCluster(QStringView cluster)
{
    // CR LF is one cluster and a break by its first character; a separator with a combining mark
    // on it is no break.
    return cluster.front().isSpace() || (cluster.size() == 1 && FuzzyMatcher::separators().contains(cluster.front()));
}

void appendRun(QList<SearchQuery::Run> &runs, QStringView text, bool emphasised)
{
    if (text.isEmpty())
        return;
    // Touching runs of one kind merge: "abc" in "abcabc" gives a single emphasised run.
    if (!runs.isEmpty() && runs.back().emphasised == emphasised)
        runs.back().text += text;
    else
        runs.push_back({text.toString(), emphasised});
}

} // namespace

// m_substring is computed from m_trimmed, so m_trimmed must stay declared before it.
SearchQuery::SearchQuery(const QString &query)
    : m_trimmed(trimBlanks(query))
    , m_substring(characterCount(m_trimmed) >= 3)
{
    if (!m_substring && !m_trimmed.isEmpty())
        m_words = m_matcher.tokenize(m_trimmed);
}

bool SearchQuery::matches(QStringView text) const
{
    if (m_substring)
        return text.contains(m_trimmed, Qt::CaseInsensitive);
    if (m_words.size() == 1)
        return beginsAWord(text);
    return !m_words.isEmpty() && m_matcher.matches(m_words, text.toString());
}

bool SearchQuery::beginsAWord(QStringView text) const
{
    // matches calls this with exactly one word. Only the text is lower-cased below, so the word
    // must come lower-cased from the tokenizer.
    const QString &word = m_words.front();
    const qsizetype n = text.size();
    const qsizetype m = word.size();
    const QChar *data = text.data();
    // Below U+0300 every character is a cluster of its own (CR LF is white
    // space either way) and lower-cases to one character, except U+0130,
    // whose lower case is two. There the words are walked in place without
    // copying them; anything else goes through the tokenizer.
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i].unicode() >= 0x300 || data[i].unicode() == 0x130) {
            const QStringList one{word};
            return m_matcher.matches(one, text.toString());
        }
    }
    // Each word is tried once, at its first character: "no" matches "go-no" after the hyphen, but
    // not "piano".
    bool wordStart = true;
    for (qsizetype i = 0; i < n; ++i) {
        if (isWordBreak(data[i])) {
            wordStart = true;
            continue;
        }
        if (!wordStart)
            continue;
        wordStart = false;
        // Later words have even less text left, so none can fit. The test also keeps i + k inside
        // the text.
        if (n - i < m)
            return false;
        qsizetype k = 0;
        while (k < m && !isWordBreak(data[i + k]) && data[i + k].toLower() == word.at(k))
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool SearchQuery::isWordBreak(QChar c)
{
    // emphasisRuns splits at FuzzyMatcher::separators() instead; the two sets must agree, or a
    // note found here could show no emphasis.
    return c.isSpace() || c == u'/' || c == u'.' || c == u'@' || c == u'_' || c == u'-';
}

SearchQuery::Snippet SearchQuery::snippet(const QString &text) const
{
    Snippet result;
    if (m_trimmed.isEmpty())
        return result;
    // Each line is matched alone, and counted once however often it matches. The loop goes on
    // after the first hit for the count.
    for (QStringView line : lines(text)) {
        if (line.isEmpty() || !matches(line))
            continue;
        if (!result.text)
            result.text = cleanedLine(line);
        ++result.matchCount;
    }
    return result;
}

QString SearchQuery::trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool SearchQuery::matchesALine(const QString &text) const
{
    if (m_trimmed.isEmpty())
        return false;
    // A query without a line break is found in a line exactly when it is
    // found in the whole text, and with one word a word of a line begins
    // with it exactly when a word of the text does (every line break is
    // white space): one pass over the text instead of one per line.
    const bool oneWord = !m_substring && m_words.size() == 1;
    if (oneWord || (m_substring && std::none_of(m_trimmed.cbegin(), m_trimmed.cend(), isLineBreak)))
        return matches(text);
    // Several words must meet in one line, not across the text. A substring query with a line
    // break ends here without a match, as in snippet.
    for (QStringView line : lines(text)) {
        if (!line.isEmpty() && matches(line))
            return true;
    }
    return false;
}

bool SearchQuery::narrows(const SearchQuery &previous) const
{
    // A change of mode starts afresh: "id" needs a word beginning with it, while "ide" is also
    // found inside "video", which "id" had not found.
    if (m_trimmed.isEmpty() || previous.m_trimmed.isEmpty() || m_substring != previous.m_substring)
        return false;
    // Every text that holds the longer query holds the shorter one.
    if (m_substring)
        return m_trimmed.contains(previous.m_trimmed);
    return m_words.size() == 1 && previous.m_words.size() == 1 && m_words.front().startsWith(previous.m_words.front());
}

qsizetype SearchQuery::characterCount(const QString &text) { return clusters(text).size(); }

bool SearchQuery::isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QList<QStringView> SearchQuery::lines(const QString &text)
{
    QList<QStringView> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            result.push_back(QStringView(text).mid(start, i - start));
            start = i + 1;
        }
    }
    // What follows the last break is always a line, so an empty text gives one empty line.
    result.push_back(QStringView(text).mid(start));
    return result;
}

QString SearchQuery::cleanedLine(QStringView line)
{
    static const QString markers = QStringLiteral("#+-!?\"*%`@=:>/~\\");
    const QString trimmed = trimBlanks(line.toString());
    // "- milk" becomes "milk", while "## Plan" stays, its second character being no space.
    if (trimmed.size() >= 2 && markers.contains(trimmed.at(0)) && trimmed.at(1) == QLatin1Char(' '))
        return trimmed.mid(2);
    return trimmed;
}

QList<SearchQuery::Run> SearchQuery::emphasisRuns(const QString &snippet, const QString &query)
{
    QList<Run> runs;
    const SearchQuery prepared(query);
    if (prepared.m_substring) {
        qsizetype from = 0;
        for (qsizetype at = snippet.indexOf(prepared.m_trimmed, 0, Qt::CaseInsensitive); at != -1;
             at = snippet.indexOf(prepared.m_trimmed, from, Qt::CaseInsensitive)) {
            appendRun(runs, QStringView(snippet).mid(from, at - from), false);
            appendRun(runs, QStringView(snippet).mid(at, prepared.m_trimmed.size()), true);
            // Going on behind the hit: "aaa" in "aaaa" marks the first three and leaves the last
            // plain.
            from = at + prepared.m_trimmed.size();
        }
        appendRun(runs, QStringView(snippet).mid(from), false);
        return runs;
    }
    if (prepared.m_words.isEmpty()) {
        appendRun(runs, snippet, false);
        return runs;
    }

    const QList<QStringView> parts = clusters(snippet);
    for (qsizetype i = 0; i < parts.size();) {
        if (isBreakCluster(parts[i])) {
            appendRun(runs, parts[i++], false);
            continue;
        }
        qsizetype end = i;
        while (end < parts.size() && !isBreakCluster(parts[end]))
            ++end;
        const QStringView word(parts[i].data(), parts[end - 1].data() + parts[end - 1].size() - parts[i].data());
        const QString lowered = word.toString().toLower();
        qsizetype emphasised = 0;
        for (const QString &token : prepared.m_words) {
            if (lowered.startsWith(token)) {
                // Counted in clusters, so a combining accent is emphasised with its letter; the
                // cap keeps the index below inside this word.
                emphasised = std::min(characterCount(token), end - i);
                break;
            }
        }
        if (emphasised > 0) {
            const QStringView last = parts[i + emphasised - 1];
            const qsizetype length = last.data() + last.size() - word.data();
            appendRun(runs, word.first(length), true);
            appendRun(runs, word.mid(length), false);
        } else {
            appendRun(runs, word, false);
        }
        i = end;
    }
    return runs;
}

} // namespace tessaly
