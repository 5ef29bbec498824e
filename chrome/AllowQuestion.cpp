/*
 * Gives a message box its allow and refuse buttons and runs it in a nested event loop, with a
 * refusal as the answer whenever it can't be shown or vanishes while open.
 */
#include "AllowQuestion.h"

#include "PressGuard.h"
#include "QuestionGate.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace tessaly {

void AllowQuestion::addButtons(QMessageBox *box)
{
    box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    QPushButton *deny = box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole);
    box->setDefaultButton(deny);
    box->setEscapeButton(deny);
    box->setWindowModality(Qt::WindowModal);
}

bool AllowQuestion::run(QMessageBox *question)
{
    if (!QuestionGate::take(question->windowTitle())) {
        delete question;
        return false;
    }
    const auto release = qScopeGuard(&QuestionGate::release);
    // The box can be destroyed while exec runs its event loop; this pointer then becomes null, and
    // the box is neither read nor deleted again.
    QPointer<QMessageBox> box = question;
    new PressGuard(box);
    box->exec();
    if (!box)
        return false;
    const bool allowed = box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    delete box;
    return allowed;
}

} // namespace tessaly
