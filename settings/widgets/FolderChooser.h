#pragma once

#include "export/ExportSettingsModel.h"

class QWidget;

namespace tessaly {

// The one folder chooser of the program's settings: an asynchronous,
// window-modal folder dialog that shows folders only, may create them, and
// confirms with "Choose". The answer comes later, on the main thread: the
// chosen folder with the data to store for it, or none when the user
// cancelled or the folder cannot be kept.
class FolderChooser {
public:
    FolderChooser() = delete;

    using Answer = std::function<void(std::optional<ExportSettingsModel::ChosenFolder>)>;

    static void chooseFolder(QWidget *parent, Answer answer);
    // The same, as the export settings model asks for it.
    static ExportSettingsModel::FolderChooser forWindow(QWidget *parent);
};

} // namespace tessaly
