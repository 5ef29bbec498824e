#include "ClipboardConsentQuestion.h"

#include "chrome/AllowQuestion.h"
#include "items/widgets/CallbackLinkQuestion.h"

#include <QMessageBox>

namespace tessaly {

QMessageBox *ClipboardConsentQuestion::make(QWidget *window, const QString &action, const QString &note)
{
    auto *box = new QMessageBox(window);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QStringLiteral("Clipboard Access"));
    box->setTextFormat(Qt::PlainText);
    // Named as the link question names it: what another program gave can
    // neither break the line nor pass for another note's title.
    box->setText(QStringLiteral("Another program asks Tessaly to read the clipboard for \u201c%1\u201d into the note "
                                "\u201c%2\u201d.")
                     .arg(CallbackLinkQuestion::shownText(action), CallbackLinkQuestion::shownText(note)));
    box->setInformativeText(QStringLiteral("Whatever you copied last goes into a note, and the program may get it "
                                           "back in its answer."));
    AllowQuestion::addButtons(box);
    return box;
}

bool ClipboardConsentQuestion::ask(QWidget *window, const QString &action, const QString &note)
{
    if (!window)
        return false;
    return AllowQuestion::run(make(window, action, note));
}

} // namespace tessaly
