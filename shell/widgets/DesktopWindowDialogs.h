#pragma once

#include "shell/WindowDialogs.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessaly {

class Theme;

// The window's choosers are Qt's file dialogs (the desktop's own where Qt
// offers one) and its print dialog, shown without blocking the event loop.
class DesktopWindowDialogs : public WindowDialogs {
public:
    // The print page takes the window's current theme when printing.
    DesktopWindowDialogs(QWidget *window, std::function<const Theme &()> currentTheme);

    void chooseSaveFile(const QString &suggestedName, PathAnswer answer) override;
    void chooseImportFile(PathAnswer answer) override;
    void print(const QString &bodyHTML, const QString &title) override;

    static const QStringList &saveFilters();
    static const QStringList &importFilters();

private:
    QPointer<QWidget> m_window;
    std::function<const Theme &()> m_currentTheme;
};

} // namespace tessaly
