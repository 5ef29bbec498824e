#pragma once

#include "storage/FuzzyMatcher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The browser's search query, prepared once per query change: trimmed of
// blanks and tabs (never of line breaks), with its mode fixed by its length
// in user-perceived characters. Three or more: a substring anywhere in the
// text, letter case ignored without locale tailoring, accents counting. One
// or two: word-prefix mode, each query word beginning a word of the text in
// order (FuzzyMatcher). A query that trims to nothing, or that is only
// separators, matches nothing.
class SearchQuery {
public:
    explicit SearchQuery(const QString &query);

    const QString &trimmed() const { return m_trimmed; }
    bool isSubstring() const { return m_substring; }
    const QStringList &words() const { return m_words; }

    bool matches(QStringView text) const;

    // The first non-empty line of `text` that matches, cleaned for display,
    // and how many non-empty lines match; nothing and 0 without a match.
    struct Snippet {
        std::optional<QString> text;
        int matchCount = 0;
    };
    Snippet snippet(const QString &text) const;
    // Whether a non-empty line of `text` matches; stops at the first.
    bool matchesALine(const QString &text) const;
    // Whatever this query matches, `previous` matches too: the same mode,
    // this query holding the previous one (substring mode) or its word
    // beginning with the previous word (word-prefix mode). A search typed
    // on then only looks again at what the previous query found.
    bool narrows(const SearchQuery &previous) const;

    // Spaces and tabs off both ends (white space, but no line break).
    static QString trimBlanks(const QString &text);
    // User-perceived characters (grapheme clusters).
    static qsizetype characterCount(const QString &text);
    // The lines of a text, split at every line-break character; "\r\n"
    // gives an empty line between the two.
    static QList<QStringView> lines(const QString &text);
    static bool isLineBreak(QChar c);
    // A matching line as the row shows it: blanks trimmed, then one leading
    // marker followed by a space removed.
    static QString cleanedLine(QStringView line);

    // The snippet cut into runs for drawing, emphasised (true) or plain: in
    // substring mode every occurrence of the query, left to right, never
    // overlapping; in word-prefix mode the beginning of each word that the
    // first fitting query word starts, as long as that query word.
    struct Run {
        QString text;
        bool emphasised = false;
        bool operator==(const Run &) const = default;
    };
    static QList<Run> emphasisRuns(const QString &snippet, const QString &query);

private:
    // The one query word begins a word of `text` (word-prefix mode).
    bool beginsAWord(QStringView text) const;
    static bool isWordBreak(QChar c);

    QString m_trimmed;
    bool m_substring = false;
    QStringList m_words;
    FuzzyMatcher m_matcher;
};

} // namespace tessaly
