// tessaly-desktop-entries: writes the entries of the desktop tools for a
// system-wide install, run by `cmake --install` (never installed itself):
//
//     tessaly-desktop-entries BINDIR SHAREDIR
//
// SHAREDIR/thumbnailers/tessaly.thumbnailer and
// SHAREDIR/applications/tessaly-preview.desktop name the tools in BINDIR by
// absolute path, and SHAREDIR/mime/packages/tessaly.xml defines the note
// type. BINDIR is where the tools will run from; SHAREDIR where the files are
// written now (a staging folder when packaging).

#include "shell/DesktopRegistration.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: tessaly-desktop-entries BINDIR SHAREDIR\n", stderr);
        return 2;
    }
    const tessaly::DesktopRegistration registration(QFile::decodeName(argv[2]), QString());
    if (const std::optional<QString> error = registration.installToolEntries(QFile::decodeName(argv[1]))) {
        std::fprintf(stderr, "tessaly-desktop-entries: %s\n", error->toUtf8().constData());
        return 1;
    }
    return 0;
}
