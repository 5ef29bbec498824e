// What a question that asks to allow something shows of a text a link hands
// it (QuestionText). Whatever the text, its quoted form is one line that
// opens with the question's quotation mark and direction isolate and closes
// with the isolate's end and the closing mark, each once: the text cannot
// close them early or open others, break the line or turn the sentence's
// direction, nor show a quotation mark of its own, nor a blank braille
// cell for a space. The shown text keeps to its length; a text longer than
// that says, after the quotation, how long it was.

#include "FuzzCheck.h"

#include "platform/QuestionText.h"

#include <unicode/uchar.h>

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("linkify")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    const QString quoted = QuestionText::quoted(*text);
    FUZZ_CHECK(quoted == QuestionText::quoted(*text));

    const QString opening = QStringLiteral("\u201c\u2068");
    const QString closing = QStringLiteral("\u2069\u201d");
    FUZZ_CHECK(quoted.startsWith(opening));
    const qsizetype end = quoted.indexOf(closing);
    FUZZ_CHECK(end >= opening.size());
    for (const QChar mark : {QChar(0x201c), QChar(0x201d), QChar(0x2068), QChar(0x2069)})
        FUZZ_CHECK(quoted.count(mark) == 1);
    const QString after = quoted.mid(end + closing.size());
    FUZZ_CHECK(after.isEmpty() || (after.startsWith(QStringLiteral(" (")) && after.endsWith(QLatin1Char(')'))));

    for (const char32_t c : quoted.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        FUZZ_CHECK(category != QChar::Other_Control && category != QChar::Separator_Line
                   && category != QChar::Separator_Paragraph);
        FUZZ_CHECK(category != QChar::Other_Format || c == 0x2068 || c == 0x2069);
    }

    const QString shown = quoted.mid(opening.size(), end - opening.size());
    FUZZ_CHECK(shown == QuestionText::shown(*text));
    FUZZ_CHECK(shown.size() <= QuestionText::maximumShownLength);
    for (const char32_t c : shown.toUcs4())
        FUZZ_CHECK(!u_hasBinaryProperty(UChar32(c), UCHAR_QUOTATION_MARK) && c != 0x2800);
    const qsizetype characters = text->toUcs4().size();
    const QString cut = QStringLiteral("cut from %1 characters, fingerprint ").arg(characters);
    if (characters > QuestionText::maximumShownLength)
        FUZZ_CHECK(after.contains(cut));
    if (!after.contains(cut))
        FUZZ_CHECK(!after.contains(QStringLiteral("fingerprint")));
    return 0;
}
