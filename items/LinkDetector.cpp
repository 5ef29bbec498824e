#include "LinkDetector.h"

#include <QFile>

#include <array>

namespace tessaly {

namespace {

constexpr qsizetype maxLabelLength = 63;

// Characters no link runs over: white space, controls, invisible format
// characters (direction marks among them), surrogates and the characters
// that usually wrap an address in plain text.
bool isDelimiter(QChar c)
{
    if (c.isSpace())
        return true;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return true;
    default:
        break;
    }
    return c == u'<' || c == u'>' || c == u'"' || c == u'`';
}

bool isLabelCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'-';
}

// Characters of an e-mail address's local part besides those of a label.
bool isLocalCharacter(QChar c)
{
    return isLabelCharacter(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+';
}

// What may stand right before a link: not a letter or digit (the end of a
// word) and nothing that makes it the inside of a longer address or of
// another scheme's ("ftp://host", "file:host").
bool canStartAfter(QChar previous)
{
    if (previous.isLetterOrNumber() || previous.isMark())
        return false;
    switch (previous.unicode()) {
    case u'.':
    case u'_':
    case u'%':
    case u'+':
    case u'-':
    case u'@':
    case u'/':
    case u'\\':
    case u':':
    case u'&':
    case u'=':
    case u'#':
    case u'$':
        return false;
    default:
        return true;
    }
}

bool isSentencePunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'\'':
    case u'"':
    case u'\u2026': // …
    case u'\u2019': // ’
    case u'\u201D': // ”
    case u'\u00BB': // »
    case u'\u203A': // ›
        return true;
    default:
        return false;
    }
}

// Drops sentence punctuation and closing brackets that the link does not
// open from the end of [start, end); never below `minimumEnd`.
qsizetype trimmedEnd(QStringView text, qsizetype start, qsizetype end, qsizetype minimumEnd)
{
    static constexpr std::array<std::pair<char16_t, char16_t>, 3> brackets = {
        {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}}};
    std::array<qsizetype, 3> open{}, close{};
    for (qsizetype i = start; i < end; ++i) {
        for (size_t b = 0; b < brackets.size(); ++b) {
            if (text[i] == brackets[b].first)
                ++open[b];
            else if (text[i] == brackets[b].second)
                ++close[b];
        }
    }
    while (end > minimumEnd) {
        const QChar last = text[end - 1];
        if (isSentencePunctuation(last)) {
            --end;
            continue;
        }
        bool unbalanced = false;
        for (size_t b = 0; b < brackets.size(); ++b) {
            if (last == brackets[b].second && close[b] > open[b]) {
                --close[b];
                unbalanced = true;
            }
        }
        if (!unbalanced)
            break;
        --end;
    }
    return end;
}

bool startsWithCaseInsensitive(QStringView text, qsizetype at, QLatin1StringView prefix)
{
    return text.size() - at >= prefix.size()
           && text.sliced(at, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

struct Domain {
    qsizetype end = -1;      // after the last label
    qsizetype consumed = -1; // after the dots that may follow it
};

} // namespace

LinkDetector::LinkDetector(QSet<QString> topLevelDomains) : m_topLevelDomains(std::move(topLevelDomains)) {}

const LinkDetector &LinkDetector::shared()
{
    static const LinkDetector detector = [] {
        QFile file(QStringLiteral(":/publicsuffix/public_suffix_list.dat"));
        const QString list = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return LinkDetector(topLevelDomains(list));
    }();
    return detector;
}

QSet<QString> LinkDetector::topLevelDomains(QStringView publicSuffixList)
{
    QSet<QString> domains;
    for (QStringView line : publicSuffixList.tokenize(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u"//"))
            continue;
        const qsizetype space = line.indexOf(u' ');
        const QStringView rule = space < 0 ? line : line.first(space);
        if (rule.contains(u'.') || rule.startsWith(u'!') || rule.startsWith(u'*'))
            continue;
        const QString lower = rule.toString().toLower();
        domains.insert(lower);
        const QString ascii = QString::fromLatin1(QUrl::toAce(lower));
        if (!ascii.isEmpty())
            domains.insert(ascii);
    }
    return domains;
}

bool LinkDetector::isTopLevelDomain(QStringView label) const
{
    return m_topLevelDomains.contains(label.toString().toLower());
}

QList<LinkDetector::Match> LinkDetector::find(QStringView text) const
{
    QList<Match> matches;

    // Labels separated by single dots from `from`, at least two, the last a
    // top-level domain; none when any label is malformed.
    const auto domainAt = [&](qsizetype from, qsizetype runEnd) -> Domain {
        qsizetype at = from;
        int labels = 0;
        QStringView lastLabel;
        while (true) {
            const qsizetype labelStart = at;
            while (at < runEnd && isLabelCharacter(text[at]))
                ++at;
            const QStringView label = text.sliced(labelStart, at - labelStart);
            if (label.isEmpty() || label.size() > maxLabelLength || label.startsWith(u'-') || label.endsWith(u'-'))
                return {};
            ++labels;
            lastLabel = label;
            if (at + 1 < runEnd && text[at] == u'.' && isLabelCharacter(text[at + 1])) {
                ++at;
                continue;
            }
            break;
        }
        if (labels < 2 || !isTopLevelDomain(lastLabel))
            return {};
        Domain domain{at, at};
        while (domain.consumed < runEnd && text[domain.consumed] == u'.')
            ++domain.consumed;
        return domain;
    };

    const auto add = [&](qsizetype start, qsizetype end, const QString &url) {
        const QUrl parsed(url, QUrl::TolerantMode);
        if (!parsed.isValid())
            return false;
        const bool web = parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https");
        if (web && parsed.host().isEmpty())
            return false;
        matches.push_back({int(start), int(end - start), parsed});
        return true;
    };

    // An address with a scheme, from `at` to the end of its run. Should the
    // whole run not parse, the link ends after the host, so that a failed
    // attempt never makes the next one read the same characters again.
    const auto schemeLinkAt = [&](qsizetype at, qsizetype runEnd) -> qsizetype {
        for (const QLatin1StringView scheme :
             {QLatin1StringView("https://"), QLatin1StringView("http://"), QLatin1StringView("tessaly:")}) {
            if (!startsWithCaseInsensitive(text, at, scheme))
                continue;
            const qsizetype afterScheme = at + scheme.size();
            const qsizetype end = trimmedEnd(text, at, runEnd, afterScheme);
            if (end <= afterScheme)
                return -1;
            if (add(at, end, text.sliced(at, end - at).toString()))
                return end;
            qsizetype hostEnd = afterScheme;
            while (hostEnd < end && text[hostEnd] != u'/' && text[hostEnd] != u'?' && text[hostEnd] != u'#')
                ++hostEnd;
            hostEnd = trimmedEnd(text, at, hostEnd, afterScheme);
            if (hostEnd > afterScheme && hostEnd < end && add(at, hostEnd, text.sliced(at, hostEnd - at).toString()))
                return hostEnd;
            return -1;
        }
        return -1;
    };

    // An e-mail address or a host name from `at`; the end of the match, or
    // (negated) where to look on.
    const auto wordLinkAt = [&](qsizetype at, qsizetype runEnd) -> std::pair<bool, qsizetype> {
        qsizetype tokenEnd = at;
        while (tokenEnd < runEnd && isLocalCharacter(text[tokenEnd]))
            ++tokenEnd;
        if (tokenEnd < runEnd && text[tokenEnd] == u'@') {
            if (text[at] != u'.') {
                const Domain domain = domainAt(tokenEnd + 1, runEnd);
                if (domain.end > 0
                    && add(at, domain.end,
                           QStringLiteral("mailto:") + text.sliced(at, domain.end - at).toString()))
                    return {true, domain.end};
            }
            return {false, tokenEnd + 1};
        }
        const Domain domain = domainAt(at, runEnd);
        if (domain.end < 0 || domain.consumed != tokenEnd)
            return {false, std::max(tokenEnd, at + 1)};
        qsizetype end = domain.end;
        if (domain.consumed == domain.end) {
            if (end + 1 < runEnd && text[end] == u':' && text[end + 1].isDigit()) {
                end += 2;
                while (end < runEnd && text[end].isDigit())
                    ++end;
            }
            if (end < runEnd && (text[end] == u'/' || text[end] == u'?' || text[end] == u'#'))
                end = trimmedEnd(text, at, runEnd, end);
        }
        if (add(at, end, QStringLiteral("http://") + text.sliced(at, end - at).toString()))
            return {true, end};
        if (end > domain.end
            && add(at, domain.end, QStringLiteral("http://") + text.sliced(at, domain.end - at).toString()))
            return {true, domain.end};
        return {false, std::max(tokenEnd, at + 1)};
    };

    const qsizetype size = text.size();
    qsizetype runStart = 0;
    while (runStart < size) {
        if (isDelimiter(text[runStart])) {
            ++runStart;
            continue;
        }
        qsizetype runEnd = runStart;
        while (runEnd < size && !isDelimiter(text[runEnd]))
            ++runEnd;
        qsizetype at = runStart;
        while (at < runEnd) {
            if (at > runStart && !canStartAfter(text[at - 1])) {
                ++at;
                continue;
            }
            if (const qsizetype end = schemeLinkAt(at, runEnd); end > 0) {
                at = end;
                continue;
            }
            if (isLocalCharacter(text[at])) {
                const auto [found, next] = wordLinkAt(at, runEnd);
                at = next;
                continue;
            }
            ++at;
        }
        runStart = runEnd;
    }
    return matches;
}

} // namespace tessaly
