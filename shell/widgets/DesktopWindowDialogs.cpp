/*
 * Sets up Qt's file dialogs for saving and importing and hands both to showChooser(), which opens
 * them without waiting and turns the finished signal into one answer. Both start in the folder
 * DialogFolder gives, and a chosen file is reported back to it.
 */
#include "DesktopWindowDialogs.h"

#include "NotePrinter.h"

#include "export/ExportService.h"
#include "platform/DialogFolder.h"

#include <QFileDialog>

namespace tessaly {

namespace {

// The answer arrives once, whether the user chose or cancelled.
void showChooser(QFileDialog *dialog, WindowDialogs::PathAnswer answer)
{
    // Nobody keeps the dialog after open() returns, so it must delete itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A lambda that is not mutable cannot change what it captured by value; the flag behind the
    // shared pointer can still be set.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer, answered](int result) {
        if (*answered)
            return;
        *answered = true;
        const QStringList files = dialog->selectedFiles();
        // Accepted with no file counts as a cancel, and a cancel leaves the remembered folder
        // alone.
        if (result == QDialog::Accepted && !files.isEmpty()) {
            DialogFolder::remember(files.first());
            answer(files.first());
        } else
            answer(std::nullopt);
    });
    dialog->open();
}

} // namespace

DesktopWindowDialogs::DesktopWindowDialogs(QWidget *window, std::function<const Theme &()> currentTheme)
    : m_window(window)
    , m_currentTheme(std::move(currentTheme))
{
}

const QStringList &DesktopWindowDialogs::saveFilters()
{
    // Built on first use and kept, so the returned reference stays valid. The first entry is the
    // one the dialog starts with.
    static const QStringList filters{QStringLiteral("Markdown (*.md *.markdown *.mdown)"),
                                     QStringLiteral("Plain text (*.txt)")};
    return filters;
}

const QStringList &DesktopWindowDialogs::importFilters()
{
    static const QStringList filters{QStringLiteral("Plain text (*.txt)"),
                                     QStringLiteral("Markdown (*.md *.markdown *.mdown)"),
                                     QStringLiteral("Tessaly notes (*.tessaly)")};
    return filters;
}

void DesktopWindowDialogs::chooseSaveFile(const QString &suggestedName, PathAnswer answer)
{
    // A free-standing dialog, modal for the whole application.
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Save to File"), DialogFolder::start());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(saveFilters());
    // Added to a name typed without a suffix: "draft" becomes "draft.md", while "draft.txt" stays.
    dialog->setDefaultSuffix(QStringLiteral("md"));
    dialog->selectFile(suggestedName);
    dialog->setWindowModality(Qt::ApplicationModal);
    showChooser(dialog, std::move(answer));
}

void DesktopWindowDialogs::chooseImportFile(PathAnswer answer)
{
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Import Note"), DialogFolder::start());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(importFilters());
    dialog->setWindowModality(Qt::ApplicationModal);
    showChooser(dialog, std::move(answer));
}

void DesktopWindowDialogs::print(const QString &bodyHTML, const QString &title)
{
    // The theme is asked for at this moment, so a change since construction counts; m_window is
    // null once the window is gone.
    NotePrinter::print(NotePrinter::page(bodyHTML, title, m_currentTheme()), m_window);
}

} // namespace tessaly
