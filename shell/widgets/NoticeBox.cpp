#include "NoticeBox.h"

#include "platform/NextStartNotice.h"

#include <QMessageBox>

namespace tessaly {

QMessageBox *NoticeBox::make(QWidget *window, const QString &title, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    return box;
}

QMessageBox *NoticeBox::show(QWidget *window, const QString &title, const QString &message)
{
    QMessageBox *box = make(window, title, message);
    box->show();
    return box;
}

QMessageBox *NoticeBox::showKept(QWidget *window, NextStartNotice &kept)
{
    const std::optional<NextStartNotice::Notice> notice = kept.take();
    return notice ? show(window, notice->title, notice->message) : nullptr;
}

} // namespace tessaly
