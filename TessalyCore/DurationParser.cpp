#include "DurationParser.h"

#include <QRegularExpression>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace tessaly {

namespace {

// ICU's \d and \s are Unicode classes, hence UseUnicodePropertiesOption.
// One pattern for the process: timers reparse their text every second.
const QRegularExpression &durationPattern()
{
    // Compiled here, under the static's one-time initialisation, rather than
    // lazily by the first match: the timers of several threads share it.
    static const QRegularExpression pattern = [] {
        QRegularExpression p(
            QStringLiteral("(\\d+\\.?\\d*)\\s*(hours?|hrs?|h|minutes?|mins?|m|seconds?|secs?|s)(?=\\s|\\d|$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        p.optimize();
        return p;
    }();
    return pattern;
}

// Horizontal white space only: tab and the space separators. Line breaks
// are kept, unlike QString::trimmed().
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontal(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

// The whole text as one number by the C library's rules in the C locale
// (QCoreApplication switches the process to the user's locale). Leading white
// space, trailing garbage and non-finite values are refused.
std::optional<double> readNumber(const QString &text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty() || std::isspace(static_cast<unsigned char>(utf8.front())))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(utf8.constData(), &end, cLocale);
    if (end != utf8.constData() + utf8.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double secondsPerUnit(const QString &unit)
{
    const QString word = unit.toLower();
    static const QStringList hours = {QStringLiteral("h"), QStringLiteral("hr"), QStringLiteral("hrs"),
                                      QStringLiteral("hour"), QStringLiteral("hours")};
    static const QStringList minutes = {QStringLiteral("m"), QStringLiteral("min"), QStringLiteral("mins"),
                                        QStringLiteral("minute"), QStringLiteral("minutes")};
    static const QStringList seconds = {QStringLiteral("s"), QStringLiteral("sec"), QStringLiteral("secs"),
                                        QStringLiteral("second"), QStringLiteral("seconds")};
    if (hours.contains(word))
        return 3600;
    if (minutes.contains(word))
        return 60;
    if (seconds.contains(word))
        return 1;
    return 0; // a case-folded look-alike such as the long s
}

// The pieces of a comma-separated list, trimmed; empty pieces are kept.
QStringList trimmedPieces(const QString &text)
{
    QStringList pieces = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (QString &piece : pieces)
        piece = trimmedHorizontal(piece);
    return pieces;
}

} // namespace

std::optional<double> DurationParser::parse(const QString &text)
{
    const QString trimmed = trimmedHorizontal(text);
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')))
        return std::nullopt;

    QRegularExpressionMatchIterator matches = durationPattern().globalMatch(trimmed);
    if (matches.hasNext()) {
        // A text with a unit is never read again as a bare number: "0m" is none.
        double total = 0;
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (const auto amount = readNumber(match.captured(1)))
                total += *amount * secondsPerUnit(match.captured(2));
        }
        if (total > 0)
            return total;
        return std::nullopt;
    }

    const auto minutes = readNumber(trimmed);
    if (minutes && *minutes > 0)
        return *minutes * 60;
    return std::nullopt;
}

std::optional<QList<double>> DurationParser::parsePhases(const QString &text)
{
    QList<double> durations;
    for (const QString &piece : trimmedPieces(text)) {
        const auto seconds = parse(piece);
        if (!seconds)
            return std::nullopt;
        durations.push_back(*seconds);
    }
    if (durations.isEmpty())
        return std::nullopt;
    return durations;
}

std::optional<QList<Phase>> DurationParser::parseNamedPhases(const QString &text)
{
    QList<Phase> phases;
    for (const QString &piece : trimmedPieces(text)) {
        const auto seconds = parse(piece);
        if (!seconds)
            return std::nullopt;
        Phase phase{*seconds, std::nullopt};
        qsizetype lastEnd = -1;
        QRegularExpressionMatchIterator matches = durationPattern().globalMatch(piece);
        while (matches.hasNext())
            lastEnd = matches.next().capturedEnd(0);
        if (lastEnd >= 0) {
            const QString name = trimmedHorizontal(QStringView(piece).mid(lastEnd));
            if (!name.isEmpty())
                phase.name = name;
        }
        phases.push_back(phase);
    }
    if (phases.isEmpty())
        return std::nullopt;
    return phases;
}

QString DurationParser::formatCountdown(double seconds)
{
    // Not-a-number and anything negative show as zero; a value beyond what
    // 64 bits hold shows the largest count rather than overflowing.
    qint64 s = 0;
    const double up = std::ceil(seconds);
    if (up >= 9.2e18)
        s = std::numeric_limits<qint64>::max();
    else if (up > 0)
        s = qint64(up);
    // Written digit by digit: QString::arg() for the padded parts took most
    // of the time of each timer line rendered to HTML.
    QString text = QString::number(s < 3600 ? s / 60 : s / 3600);
    const auto appendTwoDigits = [&text](qint64 v) {
        text += QLatin1Char(':');
        text += QLatin1Char(char('0' + v / 10));
        text += QLatin1Char(char('0' + v % 10));
    };
    if (s >= 3600)
        appendTwoDigits(s % 3600 / 60);
    appendTwoDigits(s % 60);
    return text;
}

} // namespace tessaly
