#pragma once

#include "TessalyCore/ItemType.h"
#include "TessalyCore/ParsedLine.h"
#include "TessalyCore/PrefixMapping.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace tessaly {

// Types each line of a note on its own, by its first non-blank character
// looked up in a prefix mapping. Parsing never fails: a line without a known
// prefix is plain text. Locked kinds (those the user has disabled) are read
// as plain text; with blocks disabled a lone prefix is plain text too.
//
// The editor parses the whole note after every change, so parse() looks at
// each line once with a constant number of lookups: the mapping is turned
// into tables once, when the parser is made.
class MarkupParser {
public:
    explicit MarkupParser(const PrefixMapping &prefixMapping);

    const PrefixMapping &prefixMapping() const { return m_mapping; }

    // One parsed line per line-feed-separated piece; a carriage return stays
    // part of its line. An empty text is one empty line.
    QList<ParsedLine> parse(const QString &text, const QSet<ItemType> &lockedTypes, bool blocksDisabled) const;
    // One line without its line feed.
    ParsedLine parseLine(const QString &line, int lineNumber, const QSet<ItemType> &lockedTypes,
                         bool blocksDisabled) const;

    // Leading white space, a tab counting two and anything else one, halved
    // and capped at 5.
    static int indentLevel(QStringView line);

    // The lines of a text one after another, each as parse() gives it, for a
    // reader that keeps only the few it still needs instead of all of them
    // (a long note's lines took as much memory as its items).
    class Reader {
    public:
        Reader(const MarkupParser &parser, const QString &text, const QSet<ItemType> &lockedTypes,
               bool blocksDisabled);
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;

        // How many lines the text has: line feeds plus one.
        qsizetype lineCount() const { return m_lineCount; }
        bool atEnd() const { return m_atEnd; }
        // Fills `line`, a default ParsedLine, with the next line; only
        // before atEnd().
        void next(ParsedLine &line);
        // Every line, as parse() gives them; only before the first next().
        QList<ParsedLine> allLines();

    private:
        const MarkupParser &m_parser;
        const QString &m_text;
        const quint32 m_locked;
        const bool m_blocksDisabled;
        // Where the text's line feeds are, found in one pass when the
        // reader is made; the line count is one more. Looking for each
        // line's end again as it is read took a seventh of all parsing.
        std::vector<qsizetype> m_feeds;
        qsizetype m_lineCount;
        // The lines' raw texts are cut from private copies of a few lines
        // at a time (see next()): the text's units [m_blockStart,
        // m_blockEnd) are in m_block.
        QString m_block;
        qsizetype m_blockStart = 0;
        qsizetype m_blockEnd = 0;
        qsizetype m_start = 0; // where the next line starts
        int m_lineNumber = 0;
        bool m_atEnd = false;
    };

private:
    // What a line's first character means under the mapping.
    struct Lookup {
        // The first of the kinds compared by their prefix's first character
        // (hardBreak, heading, completion, move, math, timer, loopingTimer,
        // find, table, stock) whose character it is.
        std::optional<ItemType> firstCharacterKind;
        // The code prefix's first character is compared on its own, later.
        bool isCodePrefix = false;
        // The whole-value lookup; none for the four kinds that never open a
        // block or type a line through it (completion, move, hardBreak, stock).
        std::optional<ItemType> blockKind;
        // For a custom callout's prefix, that callout's id.
        std::optional<QString> calloutId;
    };

    struct Line;

    const Lookup &lookup(QStringView character, Lookup &scratch) const;
    Lookup computeLookup(QStringView character) const;
    // Dispatches a line to the rules below, which are numbered in the order
    // in which they are tried (listed in MarkupParser.cpp).
    void parseInto(ParsedLine &line, quint32 locked, bool blocksDisabled) const;
    static void typeBlank(const Line &line);
    static void typeEscaped(const Line &line);
    static void typeHardBreak(const Line &line, ItemType kind);
    void typeHeading(const Line &line, ItemType kind) const;
    void typeCompletionOrMove(const Line &line, ItemType kind) const;
    static void typeLineOrBlock(const Line &line, ItemType kind);
    static void typeFind(const Line &line, ItemType kind);
    static void typeDelimiter(const Line &line, const Lookup &found);
    static void typeCodeLanguage(const Line &line);
    static void typeNamed(const Line &line, ItemType kind, bool keepsName);
    static void typePrefixed(const Line &line, const Lookup &found);

    static quint32 lockedMask(const QSet<ItemType> &lockedTypes);

    PrefixMapping m_mapping;
    // First characters of the kinds compared that way, in the order of the
    // rules (firstCharacterKinds in MarkupParser.cpp); empty when the mapping
    // holds no usable value.
    std::array<QString, 10> m_firstCharacters;
    QString m_codeCharacter;
    // Answers for every ASCII character, the usual case.
    std::array<Lookup, 128> m_ascii;
    // With only single ASCII prefixes (every valid mapping) no other
    // character needs a lookup.
    bool m_onlyAsciiPrefixes = true;
};

} // namespace tessaly
