/*
 * Checks language detection at two levels. The first tests run the real highlight.js in its
 * JavaScript engine, directly and through the service's thread, and compare its answers with a
 * table of samples. The later ones give the detector a scripted guesser in place of the library,
 * so that its own rules show: the least relevance and length, the cache, the single question per
 * text, the signal and the cutting of long texts. With the real service a first question returns
 * none, and the answer is there only after waiting.
 */
#include "code/CodeHighlightService.h"
#include "code/CodeHighlighter.h"
#include "code/CodeLanguageDetector.h"

#include <QJSEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace tessaly;

namespace {

// One expected answer: the highlight.js name of the language and the text to guess from. The text
// is read as UTF-8.
struct Sample {
    const char *language;
    const char *code;
};

// Answers that node.js gives with the same copy of highlight.js; the engine
// must agree once the library is adapted to it.
const Sample samples[] = {
    {"python", R"(import os
from collections import defaultdict

def count_words(path):
    """Count how often each word occurs in a file."""
    counts = defaultdict(int)
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            for word in line.split():
                counts[word.lower()] += 1
    return counts)"},
    {"cpp", R"(#include <iostream>
#include <vector>

template <typename T>
class Stack {
public:
    void push(const T &value) { items_.push_back(value); }
private:
    std::vector<T> items_;
};

int main() {
    std::cout << "hi" << std::endl;
    return 0;
})"},
    {"rust", R"(use std::collections::HashMap;

fn word_counts(text: &str) -> HashMap<&str, usize> {
    let mut counts = HashMap::new();
    for word in text.split_whitespace() {
        *counts.entry(word).or_insert(0) += 1;
    }
    counts
})"},
    {"go", R"(package main

import (
	"fmt"
	"net/http"
)

func handler(w http.ResponseWriter, r *http.Request) {
	fmt.Fprintf(w, "Hello, %s!", r.URL.Path[1:])
})"},
    {"json", R"({
  "name": "tessaly",
  "version": "1.0.0",
  "dependencies": {
    "left-pad": "^1.3.0"
  },
  "private": true,
  "tags": ["notes", "markup"]
})"},
    {"bash", R"(#!/bin/bash
set -euo pipefail

for file in "$@"; do
  if [[ -f "$file" ]]; then
    echo "Processing $file"
  else
    echo "Skipping $file" >&2
  fi
done)"},
    // Needs the escaped-slash repair: without it no tag ever ends.
    {"xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<note id="42">
  <title>Shopping</title>
  <items>
    <item done="false">Milk</item>
    <item done="true">Bread</item>
  </items>
</note>)"},
    {"css", R"(body {
  font-family: "Helvetica Neue", sans-serif;
  margin: 0 auto;
  max-width: 40em;
}

.note h1 {
  color: #333;
  border-bottom: 1px solid #ccc;
})"},
};

TEST(CodeHighlighterTest, LoadsInTheEngine)
{
    CodeHighlighter &highlighter = CodeHighlighter::shared();
    ASSERT_TRUE(highlighter.isAvailable());
    EXPECT_TRUE(highlighter.hljs().property(QStringLiteral("highlightAuto")).isCallable());
}

// Through the highlighter's own thread, as the program guesses.
TEST(CodeHighlighterTest, DetectsLanguagesAsHighlightJsDoes)
{
    CodeLanguageDetector detector;
    // The first pass only puts the questions: each returns none because the guess is made on
    // another thread. The same detector must be asked in the second pass, since it keeps the
    // answers.
    for (const Sample &sample : samples)
        EXPECT_EQ(detector.detect(QString::fromUtf8(sample.code)), std::nullopt);
    CodeHighlightService::shared().waitForAnswers();
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.language);
        EXPECT_EQ(detector.detect(QString::fromUtf8(sample.code)), QString::fromLatin1(sample.language));
    }
}

// The grammars that use Unicode property classes compile and still work on
// non-ASCII names.
TEST(CodeHighlighterTest, GrammarsWithUnicodeNamesCompile)
{
    CodeHighlighter &highlighter = CodeHighlighter::shared();
    // The options object below has to come from the same engine as this value, because a QJSValue
    // cannot be passed to another engine.
    QJSValue hljs = highlighter.hljs();
    for (const char *language : {"python", "xml"}) {
        SCOPED_TRACE(language);
        QJSValue options = highlighter.engine()->newObject();
        options.setProperty(QStringLiteral("language"), QString::fromLatin1(language));
        const QJSValue result = hljs.property(QStringLiteral("highlight"))
                                    .callWithInstance(hljs, {QStringLiteral("größe = <straße x=\"1\"/>"), options});
        // A script exception comes back as an error value, not as a C++ exception, so a grammar
        // that fails to compile would show here.
        ASSERT_FALSE(result.isError()) << result.toString().toStdString();
        EXPECT_FALSE(result.property(QStringLiteral("value")).toString().isEmpty());
    }
}

// Answers within the call, or, when held, once released.
class CountingGuesser {
public:
    explicit CountingGuesser(CodeHighlighter::Guess answer) : m_answer(std::move(answer)) {}
    // The returned function holds a pointer to this object, so the guesser must outlive the
    // detector that uses it. The tests declare it first for that reason.
    CodeLanguageDetector::Guesser guesser()
    {
        return [this](const QString &code, QObject *, const CodeLanguageDetector::GuessAnswer &answer) {
            seen.push_back(code);
            const std::optional<CodeHighlighter::Guess> guess =
                fails ? std::nullopt : std::optional<CodeHighlighter::Guess>(m_answer);
            // Both the callback and the guess are copied into the held entry: the callback is a
            // reference that may end with the call, and the guess stays as it was when asked, even
            // if fails changes before the release.
            if (held)
                m_held.push_back([answer, guess] { answer(guess); });
            else
                answer(guess);
        };
    }
    void release()
    {
        // The list is emptied before the answers run, so a callback that asks again adds to a new
        // list and not to the one being walked. A second release repeats nothing.
        const auto answers = std::exchange(m_held, {});
        for (const auto &answer : answers)
            answer();
    }
    // The texts as the detector passed them on, after any cutting, in order of asking.
    QStringList seen;
    bool fails = false;
    bool held = false;

private:
    CodeHighlighter::Guess m_answer;
    QList<std::function<void()>> m_held;
};

TEST(CodeLanguageDetectorTest, RelevanceMustExceedFour)
{
    struct Case {
        int relevance;
        QString language;
        std::optional<QString> expected;
    } cases[] = {
        {4, QStringLiteral("go"), std::nullopt},
        {5, QStringLiteral("go"), QStringLiteral("go")},
        {12, QString(), std::nullopt}, // an empty name is no language
    };
    // Each case needs its own detector: the text is the same, so a shared one would return the
    // first case's cached answer.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.relevance);
        CountingGuesser guesser({c.language, c.relevance});
        CodeLanguageDetector detector(guesser.guesser());
        EXPECT_EQ(detector.detect(QStringLiteral("package main")), c.expected);
    }
}

TEST(CodeLanguageDetectorTest, ShortTextsAreNeverLookedAt)
{
    CountingGuesser guesser({QStringLiteral("go"), 10});
    CodeLanguageDetector detector(guesser.guesser());
    EXPECT_EQ(detector.detect(QStringLiteral("1234567")), std::nullopt);
    // Seven characters in more than seven UTF-16 units: still short.
    EXPECT_EQ(detector.detect(QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301\U0001F600")), std::nullopt);
    // The guesser would have answered go for either text, so the two empty results come from the
    // length check alone. The second text has 14 UTF-16 units but 7 characters; 8 characters is
    // the first length that is asked about.
    EXPECT_TRUE(guesser.seen.isEmpty());
    EXPECT_EQ(detector.detect(QStringLiteral("12345678")), QStringLiteral("go"));
    EXPECT_EQ(guesser.seen.size(), 1);
}

TEST(CodeLanguageDetectorTest, AnswersAndFailuresAreCached)
{
    CountingGuesser guesser({QStringLiteral("go"), 10});
    CodeLanguageDetector detector(guesser.guesser());
    EXPECT_EQ(detector.detect(QStringLiteral("package main")), QStringLiteral("go"));
    EXPECT_EQ(detector.detect(QStringLiteral("package main")), QStringLiteral("go"));
    // From here a different text is needed, as the first is already cached. The final count of 2
    // is one question per text, the failed one included.
    guesser.fails = true;
    EXPECT_EQ(detector.detect(QStringLiteral("package other")), std::nullopt);
    EXPECT_EQ(detector.detect(QStringLiteral("package other")), std::nullopt);
    EXPECT_EQ(guesser.seen.size(), 2);
}

TEST(CodeLanguageDetectorTest, AGuessOnItsWayIsAskedForOnceAndSignalledWhenKept)
{
    CountingGuesser guesser({QStringLiteral("go"), 10});
    guesser.held = true;
    CodeLanguageDetector detector(guesser.guesser());
    QSignalSpy detected(&detector, &CodeLanguageDetector::detected);
    const QString code = QStringLiteral("package main");
    EXPECT_EQ(detector.detect(code), std::nullopt);
    EXPECT_TRUE(detector.isPending(code));
    EXPECT_EQ(detector.detect(code), std::nullopt);
    EXPECT_EQ(guesser.seen.size(), 1);
    // The spy lists one entry per emission, so this shows that asking alone emits nothing.
    EXPECT_TRUE(detected.isEmpty());

    guesser.release();
    ASSERT_EQ(detected.size(), 1);
    // The signal carries the text that was asked about, which lets a listener match it to its own.
    EXPECT_EQ(detected.first().first().toString(), code);
    EXPECT_FALSE(detector.isPending(code));
    // Kept: asked again, it answers at once without asking.
    EXPECT_EQ(detector.detect(code), QStringLiteral("go"));
    EXPECT_EQ(guesser.seen.size(), 1);
}

TEST(CodeLanguageDetectorTest, LongTextsAreCutAtALineEnd)
{
    CountingGuesser guesser({QStringLiteral("go"), 10});
    CodeLanguageDetector detector(guesser.guesser());
    QString code;
    while (code.size() < 3 * CodeLanguageDetector::maxDetectedLength)
        code += QStringLiteral("fmt.Println(\"line\")\n");
    detector.detect(code);
    ASSERT_EQ(guesser.seen.size(), 1);
    // The detector's result doesn't matter here; the text that reached the guesser does.
    const QString part = guesser.seen.first();
    EXPECT_LE(part.size(), CodeLanguageDetector::maxDetectedLength);
    // Adding the newline back must give a prefix of the code, so the part stops right before a
    // line end and leaves that newline out. An empty part would fail too, as the code doesn't
    // start with a newline.
    EXPECT_TRUE(code.startsWith(part + QLatin1Char('\n')));

    // One long line: cut, but not between the halves of a surrogate pair.
    QString line(CodeLanguageDetector::maxDetectedLength - 1, QLatin1Char('x'));
    // The emoji takes two units, at indexes maxDetectedLength - 1 and maxDetectedLength. A cut at
    // the full length would keep its first half only, so the part ends one unit earlier, after the
    // last x.
    line += QStringLiteral("\U0001F600 tail");
    EXPECT_EQ(CodeLanguageDetector::detectedPart(line).size(), CodeLanguageDetector::maxDetectedLength - 1);
}

} // namespace
