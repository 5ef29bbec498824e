#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaly {

// Makes the desktop know the program, for the current user only: a desktop
// entry (so tessaly: URLs, .tessaly and Markdown files can be opened with
// it), the MIME type of note files, the program's icon, and the program as
// the default for its own URL scheme and note files; and the tools built
// beside it: the thumbnailer of note files and the preview window, which
// "Open With" offers while the program stays the default. Unregistering
// removes exactly that again; registering twice changes nothing more.
// Beside the desktop entry lies the session bus's service entry, so that a
// call of the automation interface starts the program.
//
// Paths follow $XDG_DATA_HOME (default ~/.local/share) and $XDG_CONFIG_HOME
// (default ~/.config). The desktop's caches are rebuilt with
// update-mime-database and update-desktop-database.
class DesktopRegistration {
public:
    // The current user's folders.
    DesktopRegistration();
    DesktopRegistration(QString dataHome, QString configHome);

    // Each gives an error message for the user, or none on success.
    std::optional<QString> registerDesktop(const QString &binaryPath) const;
    std::optional<QString> unregisterDesktop() const;
    // Only the tools' entries and the MIME type, naming the tools in the
    // given folder; what a system-wide install puts under its share folder
    // (the data folder given here). The desktop's caches are left to the
    // package manager.
    std::optional<QString> installToolEntries(const QString &toolFolder) const;

    QString desktopEntryPath() const;
    QString mimePackagePath() const;
    QString iconPath() const;
    QString mimeAppsPath() const;
    QString thumbnailerEntryPath() const;
    QString previewEntryPath() const;
    // The session bus's entry that starts the program when another program
    // calls its automation interface while it is not running.
    QString busServicePath() const;

    // The desktop entry that starts the binary (an absolute path) with the
    // URLs it is asked to open.
    static QString desktopEntry(const QString &binaryPath);
    // The binary's path as one argument of the entry's Exec line, quoted and
    // escaped where the desktop entry format needs it.
    static QString execArgument(const QString &binaryPath);
    // The thumbnailer entry that runs the thumbnailer (an absolute path).
    static QString thumbnailerEntry(const QString &thumbnailerPath);
    // The hidden desktop entry that opens a note file in the preview window
    // (an absolute path).
    static QString previewEntry(const QString &previewPath);
    // The bus service entry for the binary (an absolute path).
    static QString busService(const QString &binaryPath);
    static QByteArray mimePackage();
    static QByteArray icon();

    // A mimeapps.list text with the program as the default for its scheme and
    // note type, everything else kept as it was.
    static QString withDefaults(const QString &mimeApps);
    // The text without those two defaults (only while they still name the
    // program: a user's later choice stays).
    static QString withoutDefaults(const QString &mimeApps);

    static inline const QString thumbnailerName = QStringLiteral("tessaly-thumbnailer");
    static inline const QString previewName = QStringLiteral("tessaly-preview");

private:
    std::optional<QString> writeToolEntries(const QString &toolFolder) const;
    std::optional<QString> updateMimeApps(QString (*change)(const QString &)) const;
    std::optional<QString> refreshCaches() const;

    QString m_dataHome;
    QString m_configHome;
};

} // namespace tessaly
