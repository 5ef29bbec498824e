#include "CallbackLinkQuestion.h"

#include "chrome/AllowQuestion.h"

#include <QMessageBox>

namespace tessaly {

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201c%1\u201d").arg(text); }

} // namespace

QMessageBox *CallbackLinkQuestion::make(QWidget *window, const CallbackLink &link)
{
    auto *box = new QMessageBox(window);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Run Link Action"));
    box->setTextFormat(Qt::PlainText);
    const QString note = link.note.isEmpty() ? QStringLiteral("no note named") : QStringLiteral("the note ") + quoted(link.note);
    box->setText(QStringLiteral("This link runs the action %1 on %2 and sends the answer to another program.")
                     .arg(quoted(link.action), note));
    QStringList answers;
    for (const QString &answer : link.answers)
        answers.push_back(QStringLiteral("\u2022 ") + answer);
    box->setInformativeText(QStringLiteral("The answer, which may hold the note's text, goes to:\n")
                            + answers.join(QLatin1Char('\n')));
    AllowQuestion::addButtons(box);
    return box;
}

bool CallbackLinkQuestion::ask(QWidget *window, const CallbackLink &link)
{
    if (!window)
        return false;
    return AllowQuestion::run(make(window, link));
}

} // namespace tessaly
