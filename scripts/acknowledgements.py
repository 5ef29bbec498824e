#!/usr/bin/env python3
"""Writes what the About settings credit, under
settings/resources/acknowledgements/: Acknowledgements.json, the libraries
the program is built with, runs on or is tested with (GoogleTest for the
tests, md4c for a benchmark, zlib for the compression bombs of the quote
client's tests and benchmark), each with the full text of its licence as its
Debian package's copyright file (or the npm package's licence file) gives it;
and Fonts/<family>/LICENSE.txt, the licence of each font family the program
carries or draws with, which the About settings list under Fonts.

Run it after a dependency is added or updated, on a system where
scripts/install-deps.sh has run, and commit the result. The program shows the
entries in this order.
"""
import json
import pathlib
import shutil
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
NODE = ROOT / "node_modules"
RESOURCES = ROOT / "settings" / "resources" / "acknowledgements"
OUT = RESOURCES / "Acknowledgements.json"
FONTS = RESOURCES / "Fonts"


def debian(package):
    return pathlib.Path("/usr/share/doc") / package / "copyright"


QT = "Copyright (C) The Qt Company Ltd. and other contributors."

# name, copyright line, short licence name, address, licence file
ENTRIES = [
    ("Qt 6", QT, "LGPL 3.0", "https://www.qt.io/", debian("libqt6core6")),
    ("Qt SVG", QT, "LGPL 3.0", "https://www.qt.io/", debian("libqt6svg6")),
    ("Qt QML", QT, "LGPL 3.0", "https://www.qt.io/", debian("libqt6qml6")),
    ("Qt Multimedia", QT, "LGPL 3.0", "https://www.qt.io/", debian("libqt6multimedia6")),
    ("Qt Image Formats", QT, "LGPL 3.0", "https://www.qt.io/", debian("qt6-image-formats-plugins")),
    ("SQLite", "D. Richard Hipp and the SQLite developers, dedicated to the public domain.", "Public Domain",
     "https://www.sqlite.org/", debian("libsqlite3-0")),
    ("highlight.js", "Copyright (c) 2006, Ivan Sagalaev.", "BSD 3-Clause", "https://highlightjs.org/",
     NODE / "@highlightjs" / "cdn-assets" / "LICENSE"),
    ("ICU", "Copyright © 1991-2022 Unicode, Inc.", "Unicode License", "https://icu.unicode.org/",
     debian("libicu72")),
    ("Public Suffix List", "Copyright 2010-2022 PSL maintainers and contributors.", "MPL 2.0",
     "https://publicsuffix.org/", debian("publicsuffix")),
    ("libxkbcommon", "Copyright 1985-1998 The Open Group; 2008, 2009 Dan Nicholson; and others.", "MIT",
     "https://xkbcommon.org/", debian("libxkbcommon0")),
    ("libxcb", "Copyright (C) 2001-2006 Bart Massey, Jamey Sharp, and Josh Triplett.", "MIT",
     "https://xcb.freedesktop.org/", debian("libxcb1")),
    ("libcurl", "Copyright (c) 1996-2023 Daniel Stenberg, <daniel@haxx.se>, and many contributors.",
     "curl License", "https://curl.se/libcurl/", debian("libcurl4")),
    ("D-Bus", "Copyright © 1994-2020 dbus contributors.", "AFL 2.1 or GPL 2.0",
     "https://www.freedesktop.org/wiki/Software/dbus/", debian("libdbus-1-3")),
    ("GStreamer", "Copyright 1999-2000 Erik Walthinsen and the GStreamer contributors.", "LGPL 2.1",
     "https://gstreamer.freedesktop.org/", debian("libgstreamer1.0-0")),
    ("GStreamer Good Plug-ins", "Copyright the GStreamer contributors.", "LGPL 2.1",
     "https://gstreamer.freedesktop.org/", debian("gstreamer1.0-plugins-good")),
    ("GStreamer libav Plug-in", "Copyright 1999 Erik Walthinsen and the GStreamer contributors.", "LGPL 2.1",
     "https://gstreamer.freedesktop.org/", debian("gstreamer1.0-libav")),
    ("xdg-utils", "Copyright 2006 Jeremy White, Kevin Krammer and the xdg-utils contributors.", "MIT",
     "https://www.freedesktop.org/wiki/Software/xdg-utils/", debian("xdg-utils")),
    ("GoogleTest", "Copyright 2008, Google Inc.", "BSD 3-Clause", "https://github.com/google/googletest",
     debian("googletest")),
    ("md4c", "Copyright © 2016-2020 Martin Mitáš.", "MIT", "https://github.com/mity/md4c",
     debian("libmd4c0")),
    ("zlib", "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler.", "zlib License", "https://zlib.net/",
     debian("zlib1g")),
]




def read(name, path):
    try:
        return path.read_bytes().decode("utf-8")
    except (OSError, UnicodeDecodeError) as error:
        sys.exit(f"acknowledgements: {name}: {path}: {error}")


def debian_licence(name, package, licence):
    """The text of the "License: LICENCE" paragraph of a Debian copyright
    file, without its indent ("." lines are empty lines)."""
    path = debian(package)
    lines = read(name, path).splitlines()
    try:
        start = lines.index(f"License: {licence}") + 1
    except ValueError:
        sys.exit(f"acknowledgements: {name}: {path}: no paragraph \"License: {licence}\"")
    body = []
    for line in lines[start:]:
        if not line.startswith(" "):
            break
        body.append("" if line.strip() == "." else line[1:])
    return "\n".join(body)


OFL = "This Font Software is licensed under the SIL Open Font License, Version 1.1."

# family (the folder's name, shown as the row's title), licence text. The
# About settings name the licence from its text, so a text that names its
# licence only by a short tag gets the licence's own opening line.
FONTS_CREDITED = [
    ("DSEG", lambda: "Copyright 2017-2020 keshikan, with Reserved Font Name \"DSEG\".\n\n" + OFL + "\n\n"
     + debian_licence("DSEG", "fonts-dseg", "OFL-1.1")),
    ("Latin Modern", lambda: "Copyright 2003-2021 B. Jackowski and J. M. Nowacki (GUST e-foundry).\n\n"
     + read("Latin Modern", pathlib.Path("/usr/share/texmf/doc/fonts/lm-math/GUST-FONT-LICENSE.txt"))),
    ("Share Tech", lambda: read("Share Tech", NODE / "@fontsource" / "share-tech" / "LICENSE")),
]


def main():
    libraries = []
    for name, copyright, licence, url, path in ENTRIES:
        libraries.append({"name": name, "copyright": copyright, "license": licence, "url": url,
                          "text": read(name, path).strip("\n")})
    OUT.write_text(json.dumps(libraries, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")

    shutil.rmtree(FONTS, ignore_errors=True)
    for family, text in FONTS_CREDITED:
        folder = FONTS / family
        folder.mkdir(parents=True)
        (folder / "LICENSE.txt").write_text(text().strip("\n") + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
