#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

// The window's choosers and print dialog as its actions see them: each one
// is shown without blocking and answers later, on the main thread, with a
// path or a cancel (none). The desktop ones are Qt's file and print dialogs;
// tests answer at once or not at all.
class WindowDialogs {
public:
    using PathAnswer = std::function<void(std::optional<QString> path)>;

    virtual ~WindowDialogs() = default;

    // "Save to File", suggesting the given file name.
    virtual void chooseSaveFile(const QString &suggestedName, PathAnswer answer) = 0;
    // "Import Note": one existing file.
    virtual void chooseImportFile(PathAnswer answer) = 0;
    // Prints the note's rendered HTML under its title after the user
    // confirmed the print dialog.
    virtual void print(const QString &bodyHTML, const QString &title) = 0;
};

} // namespace tessaly
