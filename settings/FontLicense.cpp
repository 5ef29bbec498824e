/*
 * Collects the licence texts found under the Fonts folder and gives each a short type name.
 * loadAll() lists the folder, sorts the names, reads one licence per family and passes its text to
 * detectType(), which looks for known phrases.
 */
#include "FontLicense.h"

#include "platform/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace tessaly {
namespace {

std::optional<QString> readLicence(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Utf8::decode(file.readAll());
}

// Plain code-point order: UTF-16 order differs from it for characters
// beyond the basic plane.
bool codePointLess(const QString &a, const QString &b)
{
    // U+1F600 starts with the surrogate D83D in UTF-16 and would sort before U+FF21; as UCS-4 it
    // sorts after it.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace

QList<FontLicense> FontLicense::loadAll(const QString &root)
{
    const QDir fonts(QDir(root).filePath(QStringLiteral("Fonts")));
    if (!fonts.exists())
        return {};
    // Plain files are listed too; they drop out below because no licence file can lie beneath
    // them.
    QStringList names = fonts.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                        QDir::NoSort);
    std::sort(names.begin(), names.end(), codePointLess);
    QList<FontLicense> out;
    for (const QString &name : std::as_const(names)) {
        const QDir family(fonts.filePath(name));
        std::optional<QString> text = readLicence(family.filePath(QStringLiteral("LICENSE.txt")));
        // The second name is also tried when LICENSE.txt exists but could not be read or decoded.
        if (!text)
            text = readLicence(family.filePath(QStringLiteral("LICENSE.md")));
        if (!text)
            continue;
        out.push_back({name, detectType(*text), *text});
    }
    return out;
}

QString FontLicense::detectType(const QString &text)
{
    const QString lowered = text.toLower();
    auto has = [&](const char *phrase) { return lowered.contains(QLatin1String(phrase)); };
    // The order of the tests matters: the SIL licence also contains "permission is hereby
    // granted", so that general phrase has to come last or such fonts would be named MIT.
    if (has("sil open font license"))
        return QStringLiteral("SIL OFL 1.1");
    if (has("apache license"))
        return QStringLiteral("Apache 2.0");
    if (has("ubuntu font licence"))
        return QStringLiteral("Ubuntu Font License");
    if (has("mit license"))
        return has("bitstream vera") ? QStringLiteral("MIT + Bitstream Vera") : QStringLiteral("MIT");
    if (has("permission is hereby granted"))
        return QStringLiteral("MIT");
    return QStringLiteral("Custom");
}

} // namespace tessaly
