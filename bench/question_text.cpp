// What a question shows of the texts a link hands it (platform/QuestionText):
// the time to quote a title as the link question and the clipboard question
// do, for titles of the lengths and scripts links bring, and for an address
// of 2,000 characters and a text of 1 MiB, which a link can carry though no
// title is that long. The question is built on the main thread, so this is
// time the window stands still before it shows. Run by hand.

#include "platform/QuestionText.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>

using namespace tessaly;

namespace {

QString repeated(const QString &piece, int length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

} // namespace

int main()
{
    const struct {
        const char *name;
        QString text;
        int rounds;
    } cases[] = {
        {"Latin title, 40", QStringLiteral("Groceries for the weekend and the party"), 2000},
        {"mixed-script title, 40", QStringLiteral("B\u0430nk statements for the year 2026 q1"), 2000},
        {"Cyrillic title, 200", repeated(QStringLiteral("\u0417\u0430\u043c\u0435\u0442\u043a\u0438 "), 200), 2000},
        {"CJK title, 200", repeated(QStringLiteral("\u65e5\u8a18\u306e\u30ce\u30fc\u30c8"), 200), 2000},
        {"punctuation title, 200", repeated(QStringLiteral("\u201c\u2014\u00ab\u2033!\u3003"), 200), 2000},
        {"address, 2000", QStringLiteral("caller://x-callback-url/done?") + repeated(QStringLiteral("k=v&"), 1970), 200},
        {"Latin text, 1 MiB", repeated(QStringLiteral("lorem ipsum dolor "), 1 << 20), 3},
        {"punctuation text, 1 MiB", repeated(QStringLiteral("\u201c\u2014\u00ab\u2033!\u3003"), 1 << 20), 3},
    };
    for (const auto &c : cases) {
        double best = 1e300;
        qsizetype sink = 0;
        for (int repeat = 0; repeat < 3; ++repeat) {
            QElapsedTimer timer;
            timer.start();
            for (int round = 0; round < c.rounds; ++round)
                sink += QuestionText::quoted(c.text).size();
            best = std::min(best, double(timer.nsecsElapsed()) / 1e3 / c.rounds);
        }
        std::printf("%-26s %12.1f us per quote (%lld chars shown)\n", c.name, best,
                    (long long)(sink / 3 / c.rounds));
    }
    return 0;
}
