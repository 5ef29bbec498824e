#pragma once

// What a reader sees of a label's or a tip's text: Qt shows it as rich text
// when the label is told to, or when it is left to guess (Qt::AutoText, as
// every tip is) and the text looks like markup (Qt::mightBeRichText), and
// as the text itself otherwise. An image the markup names shows as the
// object character, a tag as nothing.

#include <QLabel>
#include <QTextDocument>

namespace tessaly::test {

inline QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel &label) { return shownText(label.text(), label.textFormat()); }

} // namespace tessaly::test
