#include "SearchQuery.h"

#include <QTextBoundaryFinder>

namespace tessaly {

namespace {

bool isBlank(QChar c) { return c.isSpace() && !SearchQuery::isLineBreak(c); }

// The grapheme clusters of a text, in order.
QList<QStringView> clusters(QStringView text)
{
    QList<QStringView> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            result.push_back(text.mid(start, end - start));
        start = end;
    }
    return result;
}

bool isWordBreak(QStringView cluster)
{
    return cluster.front().isSpace() || (cluster.size() == 1 && FuzzyMatcher::separators().contains(cluster.front()));
}

void appendRun(QList<SearchQuery::Run> &runs, QStringView text, bool emphasised)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.back().emphasised == emphasised)
        runs.back().text += text;
    else
        runs.push_back({text.toString(), emphasised});
}

} // namespace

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
    return !m_words.isEmpty() && m_matcher.matches(m_words, text.toString());
}

SearchQuery::Snippet SearchQuery::snippet(const QString &text) const
{
    Snippet result;
    if (m_trimmed.isEmpty())
        return result;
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
    for (QStringView line : lines(text)) {
        if (!line.isEmpty() && matches(line))
            return true;
    }
    return false;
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
    result.push_back(QStringView(text).mid(start));
    return result;
}

QString SearchQuery::cleanedLine(QStringView line)
{
    static const QString markers = QStringLiteral("#+-!?\"*%`@=:>/~\\");
    const QString trimmed = trimBlanks(line.toString());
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
        if (isWordBreak(parts[i])) {
            appendRun(runs, parts[i++], false);
            continue;
        }
        qsizetype end = i;
        while (end < parts.size() && !isWordBreak(parts[end]))
            ++end;
        const QStringView word(parts[i].data(), parts[end - 1].data() + parts[end - 1].size() - parts[i].data());
        const QString lowered = word.toString().toLower();
        qsizetype emphasised = 0;
        for (const QString &token : prepared.m_words) {
            if (lowered.startsWith(token)) {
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
