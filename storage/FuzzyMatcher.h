#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <iterator>

namespace tessaly {

// Word-prefix matching: the query "buy mi" means the line "Buy milk
// tomorrow". Text is split into lower-case tokens at white space and at the
// separators "/", ".", "@", "_" and "-"; a query matches when each of its
// tokens begins a target token, in order, each target token used at most
// once. Pure functions, callable from any thread.
class FuzzyMatcher {
public:
    struct MatchResult {
        enum class Kind { unique, ambiguous, none };
        Kind kind = Kind::none;
        // `unique`: the one index; `ambiguous`: all of them, ascending.
        QList<int> indices;

        static MatchResult none() { return {}; }
        bool operator==(const MatchResult &) const = default;
    };

    static const QSet<QChar> &separators();

    // Splits at whole characters (grapheme clusters): one that begins with a
    // White_Space scalar, or is exactly a separator, splits; the pieces are
    // lower-cased with the full Unicode mapping, independent of locale.
    QStringList tokenize(const QString &text) const;
    // The same tokens appended to one buffer, each as its place in it: for
    // callers that tokenize thousands of texts and only compare the tokens.
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    static void tokenizeInto(const QString &text, QString &buffer, QList<Span> &spans);
    // Candidates come tokenized; a candidate without tokens never matches.
    // No scoring: two matching candidates make the answer ambiguous.
    MatchResult bestMatch(const QString &query, const QList<QStringList> &candidates) const;
    // The query tokens in order against the tokens of `text`; false when
    // either side has no tokens.
    bool matches(const QStringList &queryTokens, const QString &text) const;

    // The rule under both: each query token begins a target token, in order,
    // each target token serving at most one query token. Tokens compare as
    // given (tokenize() has already lower-cased them).
    template <typename Query, typename Target>
    static bool prefixesInOrder(const Query &query, const Target &target)
    {
        auto position = std::begin(target);
        const auto end = std::end(target);
        for (const auto &q : query) {
            const QStringView word(q);
            bool found = false;
            while (position != end) {
                if (QStringView(*position++).startsWith(word)) {
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
        }
        return true;
    }
};

} // namespace tessaly
