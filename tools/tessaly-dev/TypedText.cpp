/*
 * Turns a string into key events sent straight to one widget through QTest, walking the UTF-16
 * text so that a character made of two code units arrives as one key press.
 */
#include "TypedText.h"

#include <QTest>
#include <QWidget>

namespace tessaly::dev {

void typeText(QWidget &target, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bounds check comes before the look ahead, so a high surrogate at the end of the text
        // is sent alone.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        Qt::Key key = Qt::Key_unknown;
        if (pair)
            ++i;
        else if (character == QLatin1String("\n"))
            key = Qt::Key_Return;
        else if (character == QLatin1String("\t"))
            key = Qt::Key_Tab;
        else
            key = Qt::Key(character.at(0).toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, &target, key, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, &target, key, character, Qt::NoModifier);
    }
}

} // namespace tessaly::dev
