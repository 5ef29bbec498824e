#include "NoticeBox.h"

#include "chrome/DrawnTextLabel.h"
#include "platform/NextStartNotice.h"
#include "platform/QuestionText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tessaly {

QMessageBox *NoticeBox::make(QWidget *window, const QString &title, const QString &message, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    if (text.isEmpty()) {
        // Titles and names in the sentence drawn as the editor draws them.
        DrawnTextLabel::takeOver(box);
        return box;
    }
    // The message box's details: plain, read-only, selectable, apart from
    // the sentence, so that nothing the text holds can rewrite it, and its
    // direction controls written out, so that it cannot reorder itself.
    QString shown;
    if (text.size() <= shownTextLength) {
        shown = QuestionText::directionShown(text);
    } else {
        qsizetype cut = shownTextLength;
        // Never half a surrogate pair.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        shown = QuestionText::directionShown(text.left(cut))
            + QStringLiteral("\n[%1 more characters: Copy Text copies them all]")
                  .arg(QStringView(text).mid(cut).toUcs4().size());
    }
    box->setDetailedText(shown);
    // Open from the start: the button that shows the details is the one
    // button of its role the box has so far.
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::ActionRole) {
            button->click();
            break;
        }
    }
    QPushButton *copy = box->addButton(QStringLiteral("Copy Text"), QMessageBox::ActionRole);
    QObject::connect(copy, &QPushButton::clicked, box, [text] { QGuiApplication::clipboard()->setText(text); });
    // With more than one button the box no longer knows which one closing
    // it means.
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    DrawnTextLabel::takeOver(box);
    return box;
}

QMessageBox *NoticeBox::make(QWidget *window, const NextStartNotice::Notice &notice)
{
    return make(window, notice.title, notice.message, notice.text);
}

QMessageBox *NoticeBox::show(QWidget *window, const QString &title, const QString &message)
{
    QMessageBox *box = make(window, title, message);
    box->show();
    return box;
}

QMessageBox *NoticeBox::show(QWidget *window, const NextStartNotice::Notice &notice)
{
    QMessageBox *box = make(window, notice);
    box->show();
    return box;
}

QMessageBox *NoticeBox::showKept(QWidget *window, NextStartNotice &kept)
{
    const std::optional<NextStartNotice::Notice> notice = kept.take();
    return notice ? show(window, *notice) : nullptr;
}

} // namespace tessaly
