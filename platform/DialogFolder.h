#pragma once

#include <QString>

namespace tessaly {

// Where the program's file and folder dialogs open: in the folder last
// chosen in one of them during this run, else in the user's documents
// folder, else in the home folder; never in the process's working folder,
// which is wherever the program happened to be started from.
//
// Main thread only.
class DialogFolder {
public:
    DialogFolder() = delete;

    static QString start();
    // A file or folder the user chose: its folder (a folder itself) is
    // where the next dialog opens.
    static void remember(const QString &chosenPath);
};

} // namespace tessaly
