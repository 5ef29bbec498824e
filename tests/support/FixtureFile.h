/*
 * Reads a fixture line by line through four states: text between cases is skipped, "@@@" opens a
 * case, one "$ " line gives its arguments, and input runs to ">>>" and expected output to "<<<". A
 * case joins the result only at its "<<<". The error string is written only on failure, so the
 * caller clears it beforehand and checks it afterwards.
 */
#pragma once

// The reader of the fixture files under tests/data (the format is described
// in tests/tools/FixtureTest.cpp), shared by the fixture test and the fuzz
// targets, which take their seed inputs from the cases.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaly::test {

struct FixtureCase {
    QString name;
    int line = 0;
    QStringList arguments;
    QByteArray input;
    QByteArray expected;
    // Empty optional when the case has no "!!!" line; a "!!!" with nothing after it gives empty
    // bytes instead.
    std::optional<QByteArray> expectedErrors;
    int expectedStatus = 0;
};

inline QString unescape(QString text)
{
    text.replace(QLatin1String("<CR>"), QLatin1String("\r"));
    text.replace(QLatin1String("<TAB>"), QLatin1String("\t"));
    return text;
}

// Expected lines as bytes: each ends in a line feed unless the last one ends
// in <NOEOL>.
inline QByteArray expectedText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    // The marker and its line feed are 8 characters, so a lone line "a<NOEOL>" becomes "a" without
    // a line feed.
    if (text.endsWith(QLatin1String("<NOEOL>\n")))
        text.chop(8);
    return unescape(text).toUtf8();
}

inline std::vector<FixtureCase> readFixture(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    std::vector<FixtureCase> cases;
    enum class State { Outside, Arguments, Input, Expected } state = State::Outside;
    FixtureCase current;
    QStringList input, expected, errors;
    bool inErrors = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        switch (state) {
        case State::Outside:
            if (line.startsWith(QLatin1String("@@@"))) {
                current = FixtureCase{line.mid(3).trimmed(), int(i + 1), {}, {}, {}, std::nullopt, 0};
                input.clear();
                expected.clear();
                errors.clear();
                inErrors = false;
                state = State::Arguments;
            }
            break;
        case State::Arguments:
            if (!line.startsWith(QLatin1String("$ "))) {
                *error = QStringLiteral("line %1: expected \"$ arguments\"").arg(i + 1);
                return {};
            }
            // Double quotes group words: a "b c" gives two arguments. The <CR> and <TAB> marks are
            // not replaced here.
            current.arguments = QProcess::splitCommand(line.mid(2));
            state = State::Input;
            break;
        case State::Input:
            if (line == QLatin1String(">>>")) {
                // Line feeds go only between lines, unlike in the expected text: input ends in one
                // only if an empty line precedes ">>>".
                current.input = unescape(input.join(QLatin1Char('\n'))).toUtf8();
                state = State::Expected;
            } else {
                input.push_back(line);
            }
            break;
        case State::Expected:
            if (line == QLatin1String("<<<") || line.startsWith(QLatin1String("<<< "))) {
                // "<<< 2" gives status 2; a bare "<<<", or text that is no number, gives 0.
                current.expectedStatus = line.size() > 3 ? line.mid(4).toInt() : 0;
                current.expected = expectedText(expected);
                if (inErrors)
                    current.expectedErrors = expectedText(errors);
                cases.push_back(current);
                state = State::Outside;
            } else if (line == QLatin1String("!!!") && !inErrors) {
                inErrors = true;
            } else {
                (inErrors ? errors : expected).push_back(line);
            }
            break;
        }
    }
    // The cases closed before this one are still returned, so a filled result does not mean
    // success.
    if (state != State::Outside)
        *error = QStringLiteral("case \"%1\" (line %2) is not closed by <<<").arg(current.name).arg(current.line);
    return cases;
}

} // namespace tessaly::test
