/*
 * Builds the version, build id and home page from the compiled-in values and formats them for
 * display. current() wraps those values in a JSON object and hands them to fromInfo(), so both
 * entrances share the same rules for missing values and the home page.
 */
#include "BuildInfo.h"

#include "BuildValues.h"

namespace tessaly {

BuildInfo BuildInfo::current()
{
    QJsonObject info{{QStringLiteral("version"), QString::fromUtf8(TESSALY_VERSION_TEXT)}};
    // An empty build text stays out of the object, so build becomes nullopt and versionLine()
    // shows the dash instead of "()".
    if (const QString build = QString::fromUtf8(TESSALY_BUILD_TEXT); !build.isEmpty())
        info.insert(QStringLiteral("build"), build);
    return fromInfo(info, QUrl(QString::fromUtf8(TESSALY_HOMEPAGE_TEXT)));
}

BuildInfo BuildInfo::fromInfo(const QJsonObject &info, const QUrl &homepage)
{
    auto text = [&](const char *key) -> std::optional<QString> {
        const QJsonValue value = info.value(QLatin1String(key));
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    return BuildInfo{text("version"), text("build"), checkedHomepage(homepage)};
}

QUrl BuildInfo::checkedHomepage(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}

QString BuildInfo::versionLine() const
{
    const QString missing(QChar(0x2013));
    return QStringLiteral("Version ") + version.value_or(missing) + QStringLiteral(" (") + build.value_or(missing)
        + QLatin1Char(')');
}

QString BuildInfo::homepageTitle() const { return homepage.host(); }

} // namespace tessaly
