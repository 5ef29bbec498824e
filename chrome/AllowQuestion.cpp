#include "AllowQuestion.h"

#include <QMessageBox>
#include <QPointer>

namespace tessaly {

bool AllowQuestion::run(QMessageBox *question)
{
    QPointer<QMessageBox> box = question;
    box->exec();
    if (!box)
        return false;
    const bool allowed = box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    delete box;
    return allowed;
}

} // namespace tessaly
