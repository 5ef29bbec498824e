/*
 * Opens a folder dialog without blocking and hands the outcome to a callback: the bookmark data of
 * the chosen folder, or nothing. The handlers share one flag on the heap, because they run after
 * chooseFolder has returned.
 */
#include "FolderChooser.h"

#include "platform/DialogFolder.h"
#include "platform/FolderBookmark.h"

#include <QFileDialog>
#include <QPointer>

namespace tessaly {

void FolderChooser::chooseFolder(QWidget *parent, Answer answer)
{
    auto *dialog = new QFileDialog(parent, QString(), DialogFolder::start());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    dialog->setWindowModality(Qt::WindowModal);
    // Either signal answers, once.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer, answered](const QString &path) {
        *answered = true;
        DialogFolder::remember(path);
        const QByteArray data = FolderBookmark::bookmarkData(path);
        if (data.isEmpty()) {
            answer(std::nullopt);
            return;
        }
        answer(ExportSettingsModel::ChosenFolder{QString::fromUtf8(data), data});
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer, answered](int) {
        // exchange sets the flag and returns its old value: false after a cancel, so "none" is
        // sent; true once fileSelected has run, so nothing more is.
        if (!std::exchange(*answered, true))
            answer(std::nullopt);
    });
    dialog->open();
}

ExportSettingsModel::FolderChooser FolderChooser::forWindow(QWidget *parent)
{
    // The returned function may be called after the widget is gone; the guarded pointer is then
    // null and the dialog opens without a parent.
    QPointer<QWidget> window(parent);
    return [window](Answer answer) { chooseFolder(window, std::move(answer)); };
}

} // namespace tessaly
