#include "ClipboardConsentQuestion.h"

#include "chrome/AllowQuestion.h"
#include "chrome/DrawnTextLabel.h"
#include "platform/QuestionText.h"

#include <QMessageBox>

namespace tessaly {

QMessageBox *ClipboardConsentQuestion::make(QWidget *window, const QString &action, const QString &note,
                                            bool answered)
{
    auto *box = new QMessageBox(window);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QStringLiteral("Clipboard Access"));
    box->setTextFormat(Qt::PlainText);
    // Named as the link question names it: what another program gave can
    // neither break the line, nor pass for another note's title, nor
    // rewrite the sentence.
    box->setText(QStringLiteral("Another program asks Tessaly to read the clipboard for %1 into the note %2.")
                     .arg(QuestionText::quoted(action), QuestionText::quoted(note)));
    // The answer holds the note's title and uuid (URLActionHandler), never
    // the text; without a success address there is none to speak of.
    box->setInformativeText(answered ? QStringLiteral("Whatever you copied last goes into the note, and the program "
                                                      "gets an answer naming the note: its title and uuid.")
                                     : QStringLiteral("Whatever you copied last goes into the note."));
    AllowQuestion::addButtons(box);
    // The note's title and the action drawn as the editor draws them.
    DrawnTextLabel::takeOver(box);
    return box;
}

bool ClipboardConsentQuestion::ask(QWidget *window, const QString &action, const QString &note, bool answered)
{
    if (!window)
        return false;
    return AllowQuestion::run(make(window, action, note, answered));
}

} // namespace tessaly
