#include "QuestionText.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessaly {

namespace {

bool showsNothingAlone(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
    // A private character draws whatever a font makes of it: a blank, or
    // a letter of a font the reader never sees named.
    case QChar::Other_PrivateUse:
        return true;
    case QChar::Separator_Space:
        // "My\u00a0note" draws as "My note", and U+3000 as a wide blank.
        return c != U' ';
    default:
        break;
    }
    // Symbols whose very glyph is empty, though Unicode counts them as
    // symbols that show: the blank braille cell (U+2800), which passes for
    // a space, and the null notehead (U+1D159).
    if (c == 0x2800 || c == 0x1d159)
        return true;
    // The marks and fillers a text shows nothing of though they are no
    // controls (U+034F, the variation selectors, U+3164, ...): "Plan" and
    // "Plan\u034f" are two titles that look alike.
    return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Whether the character at `at` is an invisible part (U+FE0F, a joiner, a
// tag) of an emoji Unicode recommends for interchange (RGI: "\u2764\ufe0f",
// a keycap, a rainbow flag, a family): a font of emoji draws such a
// sequence as one picture, unlike its parts side by side (a red heart, not
// the black "\u2764"; one flag, not a white flag and a rainbow), so that
// the part shows. Read within a few characters of `at`, where any such
// sequence lies whole.
bool partOfWholeEmoji(const QList<uint> &characters, qsizetype at)
{
    const char32_t c = characters[at];
    if (c != 0xfe0f && c != 0x200d && !(c >= 0xe0020 && c <= 0xe007f))
        return false;
    constexpr qsizetype reach = 16;
    const qsizetype from = std::max<qsizetype>(0, at - reach);
    const qsizetype to = std::min(characters.size(), at + reach + 1);
    const QString window = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + from), to - from);
    const qsizetype offset = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + from), at - from).size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(offset);
    const qsizetype start = finder.isAtBoundary() ? offset : finder.toPreviousBoundary();
    finder.setPosition(offset);
    const qsizetype end = finder.toNextBoundary();
    if (start < 0 || end <= start)
        return false;
    return u_stringHasBinaryProperty(reinterpret_cast<const UChar *>(window.utf16()) + start, int32_t(end - start),
                                     UCHAR_RGI_EMOJI);
}

bool isConjoiningJamo(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11ff) || (c >= 0xa960 && c <= 0xa97f) || (c >= 0xd7b0 && c <= 0xd7ff);
}

// Whether composing a text could take the character into another or put
// another in its place: a combining mark, a jamo that joins a syllable, or
// a character whose composed form is another ("\u212b", the angstrom sign,
// is "\u00c5").
bool changesWhenComposed(char32_t c)
{
    if (QChar::isMark(c) || isConjoiningJamo(c))
        return true;
    const QString alone = QString::fromUcs4(&c, 1);
    return alone.normalized(QString::NormalizationForm_C) != alone;
}

// One checker for the process: checks and skeletons only read it, which
// ICU allows from any thread. Null when ICU's data could not be opened.
const USpoofChecker *spoofChecker()
{
    static USpoofChecker *const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker *opened = uspoof_open(&status);
        // Highly restrictive: one script, or Latin with the scripts a
        // language writes beside it (Han with Hiragana and Katakana, Han
        // with Bopomofo, Han with Hangul).
        uspoof_setChecks(opened, USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS, &status);
        uspoof_setRestrictionLevel(opened, USPOOF_HIGHLY_RESTRICTIVE);
        if (U_FAILURE(status)) {
            uspoof_close(opened);
            return static_cast<USpoofChecker *>(nullptr);
        }
        return opened;
    }();
    return checker;
}

// The text as ICU's confusable skeleton: what it reads as, whatever script
// its letters come from. Empty when the checker fails.
QString skeletonOf(const QString &text)
{
    const USpoofChecker *checker = spoofChecker();
    if (!checker || text.isEmpty())
        return {};
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uspoof_getSkeleton(checker, 0, source, int32_t(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    QString skeleton(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    uspoof_getSkeleton(checker, 0, source, int32_t(text.size()), reinterpret_cast<UChar *>(skeleton.data()), length,
                       &status);
    return U_SUCCESS(status) ? skeleton : QString();
}

// Whether the character is a quotation mark or passes for one: a text
// that could show a mark like the ones the question puts around it could
// end its own quotation there and go on as the question's sentence, and
// two single marks side by side ("\u2019\u2019") draw as one double.
// True for every character with Unicode's Quotation_Mark property (ASCII
// '"' and '\'' among them), every character whose confusable skeleton is
// made of such marks ("\u2033", "\u02ee", "\u3003" read as "''"), and the
// quotation mark ornaments ("\u275e", "\U0001f677"), which a font draws as
// the marks themselves though Unicode counts them as dingbats.
bool looksLikeQuotationMark(char32_t c)
{
    if (c < 0x80)
        return c == U'"' || c == U'\'';
    if (u_hasBinaryProperty(UChar32(c), UCHAR_QUOTATION_MARK))
        return true;
    // A skeleton and a name take a microsecond; a text may repeat a
    // character a million times, but only the characters a question shows
    // are asked about. Forgotten past a bound, so that no run of texts
    // fills the memory with them.
    thread_local QHash<char32_t, bool> known;
    if (const auto it = known.constFind(c); it != known.constEnd())
        return *it;
    bool looksLike = false;
    const QString skeleton = skeletonOf(QString::fromUcs4(&c, 1));
    if (!skeleton.isEmpty()) {
        looksLike = std::all_of(skeleton.begin(), skeleton.end(), [](QChar part) {
            return u_hasBinaryProperty(UChar32(part.unicode()), UCHAR_QUOTATION_MARK);
        });
    }
    if (!looksLike) {
        char name[128];
        UErrorCode status = U_ZERO_ERROR;
        u_charName(UChar32(c), U_UNICODE_CHAR_NAME, name, int32_t(sizeof name), &status);
        looksLike = U_SUCCESS(status) && std::strstr(name, "QUOTATION MARK") != nullptr;
    }
    if (known.size() >= 4096)
        known.clear();
    known.insert(c, looksLike);
    return looksLike;
}

QString escapedCharacter(char32_t c)
{
    switch (c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    case U'\t':
        return QStringLiteral("\\t");
    case U'\\':
        return QStringLiteral("\\\\");
    default:
        break;
    }
    if (c < 0x100)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    if (c < 0x10000)
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

struct ShownForm {
    QString text;
    bool cut = false;
    // What the reader sees of the text, the cut's "\u2026" left out.
    QString seen;
};

// How many combining marks a letter may carry and still be shown with
// them: past it the marks are escaped, as alone (a letter's marks are cut
// to fewer than this wherever a text comes in).
constexpr qsizetype marksOnALetter = 32;

ShownForm shownForm(const QString &text, int maximumLength)
{
    const bool composed = text.normalized(QString::NormalizationForm_C) == text;
    const QList<uint> characters = text.toUcs4();
    const auto escapedAt = [&](qsizetype at) {
        const char32_t c = characters[at];
        return c == U'\\' || (showsNothingAlone(c) && !partOfWholeEmoji(characters, at))
            || (!composed && changesWhenComposed(c)) || looksLikeQuotationMark(c);
    };
    // A combining mark that stands alone, or over a space or over what is
    // written as an escape, draws as a spacing character would: U+030E
    // over a space is a '"', U+030B a U+02DD, U+0312 to U+0315 a comma or
    // a quotation mark above the line. It is escaped as that character
    // is; a mark on a letter shown as it is stays on it.
    const auto standsAlone = [&](qsizetype at) {
        qsizetype base = at - 1;
        while (base >= 0 && QChar::isMark(characters[base])) {
            if (at - base > marksOnALetter)
                return true;
            --base;
        }
        return base < 0 || QChar::category(characters[base]) == QChar::Separator_Space || escapedAt(base);
    };
    const auto piece = [&](qsizetype at) {
        const char32_t c = characters[at];
        if (escapedAt(at) || (QChar::isMark(c) && standsAlone(at)))
            return escapedCharacter(c);
        return QString::fromUcs4(&c, 1);
    };
    // Counted in characters as shown: cut where a whole character or escape
    // ends, never inside one. Every character shows as one at least, so a
    // text of more characters than the maximum is cut, and only its ends
    // are looked at: a link's text may be a megabyte long.
    if (characters.size() <= maximumLength) {
        QString whole;
        for (qsizetype at = 0; at < characters.size(); ++at)
            whole += piece(at);
        if (whole.size() <= maximumLength)
            return {whole, false, whole};
    }
    const qsizetype keep = std::max<qsizetype>(maximumLength - 1, 0);
    QString head;
    qsizetype first = 0;
    for (; first < characters.size(); ++first) {
        const QString next = piece(first);
        if (head.size() + next.size() > (keep + 1) / 2)
            break;
        head += next;
    }
    QString tail;
    for (qsizetype last = characters.size(); last > first; --last) {
        const QString next = piece(last - 1);
        if (tail.size() + next.size() > keep / 2)
            break;
        tail.prepend(next);
    }
    return {head + QStringLiteral("\u2026") + tail, true, head + tail};
}

// The scripts of the text's letters, in the order they first come, by
// their names ("Latin", "Cyrillic"). Digits, punctuation and marks count
// for none: the digits have a note of their own.
QStringList scriptNames(const QString &text)
{
    std::vector<UScriptCode> seen;
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(UChar32(c), &status);
        if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED
            || script == USCRIPT_UNKNOWN)
            continue;
        if (std::find(seen.begin(), seen.end(), script) == seen.end())
            seen.push_back(script);
    }
    QStringList names;
    for (const UScriptCode script : seen)
        names << QString::fromLatin1(uscript_getName(script)).replace(QLatin1Char('_'), QLatin1Char(' '));
    return names;
}

QString listed(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.back();
}

bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether the character reads as one plain ASCII character by the
// confusable skeleton of its compatibility form: "\u0131" as "i", "\u0430"
// as "a", "\U0001d401" as "B", "\uff12" as "2"; not "\u00c6" ("AE") or
// "\u2116" ("No").
bool passesForOneAscii(char32_t c)
{
    const QString skeleton = skeletonOf(QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC));
    return skeleton.size() == 1 && skeleton.front().unicode() < 0x80;
}

// The letters languages write, by Unicode's identifier rules (UTS 39's
// recommended set); null when ICU's data could not be opened.
const USet *writtenLetters()
{
    static const USet *const recommended = [] {
        UErrorCode status = U_ZERO_ERROR;
        const USet *set = uspoof_getRecommendedSet(&status);
        return U_SUCCESS(status) ? set : nullptr;
    }();
    return recommended;
}

// What the shown text passes for, when it passes for another: "letters"
// for "B\u0430nk", "\U0001d401\U0001d41a\U0001d427\U0001d424" or
// "\u0261o", "digits" for fullwidth "\uff11\uff12", "characters" for
// "a\u2013b"; empty for a text that reads as what it is. It passes for
// another when characters beyond ASCII show in it and yet it reads as
// plain ASCII by ICU's confusable skeleton of its compatibility form
// (NFKC, under which fullwidth and mathematical letters are the plain
// ones), or when it holds a Latin letter no language writes (small
// capitals, phonetic letters such as "\u1d18"), which is there to look
// like an ordinary one. Whatever the script: a Latin title made of
// lookalikes is as much another title as a Cyrillic one.
QString passesFor(const QString &seen)
{
    if (isAscii(seen))
        return {};
    bool letters = false;
    bool digits = false;
    bool unwrittenLatin = false;
    for (const char32_t c : seen.toUcs4()) {
        if (c < 0x80)
            continue;
        const QChar::Category category = QChar::category(c);
        if (QChar::isLetter(c) || category == QChar::Number_Letter)
            letters = true;
        else if (QChar::isNumber(c))
            digits = true;
        UErrorCode status = U_ZERO_ERROR;
        if (QChar::isLetter(c) && uscript_getScript(UChar32(c), &status) == USCRIPT_LATIN && writtenLetters()
            && !uset_contains(writtenLetters(), UChar32(c)))
            unwrittenLatin = true;
    }
    bool readsAsAscii = unwrittenLatin;
    if (!readsAsAscii) {
        const QString skeleton = skeletonOf(seen.normalized(QString::NormalizationForm_KC));
        readsAsAscii = !skeleton.isEmpty() && isAscii(skeleton);
        // Some letter of it must stand for one plain character: "\u00c6sir"
        // reads as "AEsir" and "Stra\u00dfe" as itself, written so by the
        // languages that have those letters, and pass for no other word.
        if (readsAsAscii) {
            const QList<uint> characters = seen.toUcs4();
            readsAsAscii = std::any_of(characters.begin(), characters.end(),
                                       [](char32_t c) { return c >= 0x80 && passesForOneAscii(c); });
        }
    }
    if (!readsAsAscii)
        return {};
    return letters ? QStringLiteral("letters") : digits ? QStringLiteral("digits") : QStringLiteral("characters");
}

// The stronger of two things a text passes for: letters before digits
// before characters.
QString strongerKind(const QString &one, const QString &other)
{
    static const QStringList order = {QStringLiteral("letters"), QStringLiteral("digits"),
                                      QStringLiteral("characters")};
    const auto rank = [](const QString &kind) {
        const qsizetype at = order.indexOf(kind);
        return at < 0 ? order.size() : at;
    };
    return rank(other) < rank(one) ? other : one;
}

// What a word of the shown text passes for, when one does: each run of
// letters, marks and digits that holds a letter or digit beyond ASCII, as
// passesFor() reads it. One word made of lookalikes ("Cit\u0131bank",
// "\u0440\u0430\u0443\u0440\u0430\u04cf") passes for another whatever
// else the text holds: an ordinary word beside it ("Z\u00fcrich",
// "caf\u00e9") reads as itself and hides nothing of the other.
QString wordPassesFor(const QString &seen)
{
    const QList<uint> characters = seen.toUcs4();
    const auto inWord = [](char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); };
    QString kind;
    for (qsizetype start = 0; start < characters.size();) {
        if (!inWord(characters[start])) {
            ++start;
            continue;
        }
        qsizetype end = start;
        bool beyondAscii = false;
        for (; end < characters.size() && inWord(characters[end]); ++end)
            beyondAscii = beyondAscii || (characters[end] >= 0x80 && QChar::isLetterOrNumber(characters[end]));
        if (beyondAscii) {
            const auto *word = reinterpret_cast<const char32_t *>(characters.constData()) + start;
            kind = strongerKind(kind, passesFor(QString::fromUcs4(word, end - start)));
        }
        start = end;
    }
    return kind;
}

// What the eye cannot tell from the text as shown, as the question says it.
QStringList lookalikeNotes(const QString &text, const QString &seen)
{
    QStringList notes;
    const USpoofChecker *checker = spoofChecker();
    if (!checker || text.isEmpty())
        return notes;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t failed = uspoof_check2(checker, reinterpret_cast<const UChar *>(text.utf16()),
                                         int32_t(text.size()), nullptr, &status);
    if (U_FAILURE(status))
        return notes;
    const QStringList scripts = scriptNames(text);
    if ((failed & USPOOF_RESTRICTION_LEVEL) && scripts.size() > 1)
        notes << QStringLiteral("mixes %1 letters").arg(listed(scripts));
    if (failed & USPOOF_MIXED_NUMBERS)
        notes << QStringLiteral("mixes digits of different systems");
    if (const QString kind = strongerKind(passesFor(seen), wordPassesFor(seen)); !kind.isEmpty())
        notes << QStringLiteral("looks like other %1").arg(kind);
    return notes;
}

// 64 bits of the text's SHA-256 in four groups of four hexadecimal digits:
// enough that no one makes a second text with the same fingerprint, short
// enough to compare by eye.
QString fingerprint(const QString &text)
{
    const QByteArray digits =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(8).toHex().toUpper();
    QStringList groups;
    for (qsizetype at = 0; at < digits.size(); at += 4)
        groups << QString::fromLatin1(digits.mid(at, 4));
    return groups.join(QLatin1Char(' '));
}

} // namespace

QString QuestionText::shown(const QString &text, int maximumLength)
{
    return shownForm(text, maximumLength).text;
}

QString QuestionText::directionShown(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    // Every direction control is in the Basic Multilingual Plane: unit by
    // unit, the rest (a lone surrogate too) left as it is.
    for (const QChar unit : text) {
        if (u_hasBinaryProperty(UChar32(unit.unicode()), UCHAR_BIDI_CONTROL))
            shown += escapedCharacter(unit.unicode());
        else
            shown += unit;
    }
    return shown;
}

QString QuestionText::quoted(const QString &text, int maximumLength)
{
    const ShownForm form = shownForm(text, maximumLength);
    QStringList notes = lookalikeNotes(text, form.seen);
    if (form.cut) {
        notes << QStringLiteral("cut from %1 characters, fingerprint %2")
                     .arg(QString::number(text.toUcs4().size()), fingerprint(text));
    }
    QString named = QStringLiteral("\u201c\u2068%1\u2069\u201d").arg(form.text);
    if (!notes.isEmpty())
        named += QStringLiteral(" (%1)").arg(notes.join(QStringLiteral("; ")));
    return named;
}

} // namespace tessaly
