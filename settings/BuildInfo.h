#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// What the program says about itself: its version, the id of its build and
// its home page. The values come from the build (see CMakeLists.txt): the
// version is the project's, the build id is TESSALY_BUILD when a packager
// set it, else the short commit id at configure time, else missing; the
// home page is TESSALY_HOMEPAGE.
struct BuildInfo {
    std::optional<QString> version;
    std::optional<QString> build;
    // An https address with a host, or empty.
    QUrl homepage;

    static inline const QString programName = QStringLiteral("Tessaly");

    // The values this program was built with.
    static BuildInfo current();
    // From an object with the members "version" and "build": a member that
    // is absent or not text counts as missing.
    static BuildInfo fromInfo(const QJsonObject &info, const QUrl &homepage);
    // The address when it is an https address with a host; else empty.
    static QUrl checkedHomepage(const QUrl &url);

    // "Version 1.2 (34)"; a missing value shows as an en dash (U+2013).
    QString versionLine() const;
    // The home page's host name; empty without a home page.
    QString homepageTitle() const;
};

} // namespace tessaly
