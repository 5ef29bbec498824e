#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tessaly {

// Opening an address in another application (a link in a note, another
// program's URL scheme). Everything that opens addresses goes through the
// current instance, which tests and tessaly-dev replace by a recorder.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Whether the address was handed to a program that takes it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Shows a local file in the desktop's file manager, selected where the
    // file manager can. Answers later, if at all: nothing to report.
    virtual void revealFile(const QString &path) = 0;

    // The instance in use: the desktop's own unless one was set.
    static DesktopServices &current();
    // Puts an instance in place of the current one (nullptr: the desktop's
    // own again). The caller keeps it alive while it is current.
    static void setCurrent(DesktopServices *services);
};

// Opens addresses through the desktop: refuses one longer than a program
// argument may be (131,072 bytes) and one whose scheme no application
// handles ("xdg-mime query default x-scheme-handler/<scheme>"), then hands
// it to xdg-open, as QDesktopServices would, without needing QtGui. With
// TESSALY_URL_OPENER set, that program is run with the address as its only
// argument instead (exit status 0: taken).
class SystemDesktopServices : public DesktopServices {
public:
    static constexpr qsizetype maxUrlLength = 131072;

    bool openUrl(const QUrl &url) override;
    // Asks the session's file manager (org.freedesktop.FileManager1,
    // ShowItems) to show the file; when no file manager answers, opens the
    // folder that holds it.
    void revealFile(const QString &path) override;
};

// Keeps the addresses it is asked to open and opens none.
class RecordingDesktopServices : public DesktopServices {
public:
    explicit RecordingDesktopServices(bool accepts = true) : m_accepts(accepts) {}

    bool openUrl(const QUrl &url) override
    {
        m_opened.push_back(url);
        return m_accepts;
    }

    void revealFile(const QString &path) override { m_revealed.push_back(path); }

    const QList<QUrl> &opened() const { return m_opened; }
    const QStringList &revealed() const { return m_revealed; }
    void clear()
    {
        m_opened.clear();
        m_revealed.clear();
    }

private:
    bool m_accepts;
    QList<QUrl> m_opened;
    QStringList m_revealed;
};

} // namespace tessaly
