/*
 * Keeps six display settings in memory and announces each one that changes. Values flow from the
 * store through reload() into the setters, and each setter compares, assigns and then signals. The
 * same setters serve outside callers, whose values last until the next reload.
 */
#include "RenderSettings.h"

#include "platform/Settings.h"

namespace tessaly {

RenderSettings &RenderSettings::shared()
{
    // Never deleted, so its destructor does not run while the process shuts down.
    static RenderSettings *instance = new RenderSettings(Settings::shared());
    return *instance;
}

RenderSettings::RenderSettings(Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Runs before anyone can have connected to this object, so the signals of this first load
    // reach no listener.
    reload();
    // Every change of any key reloads; the store may signal from another
    // thread, so the reload is queued onto this object's thread then.
    connect(&m_settings, &Settings::changed, this, &RenderSettings::reload);
}

// The settings change one after another, not together: a slot called directly for the font size
// still reads the old font family.
void RenderSettings::reload()
{
    setRenderedFontSize(m_settings.numberValue(QStringLiteral("renderedFontSize")).value_or(15));
    setRenderedFontFamily(m_settings.stringValue(QStringLiteral("renderedFontFamily")).value_or(QString()));
    setCopyFormatRaw(m_settings.stringValue(QStringLiteral("copyFormat")).value_or(QStringLiteral("markdown")));
    setInlineFormattingDisabled(m_settings.boolValue(QStringLiteral("inlineFormattingDisabled")).value_or(true));
    setSmartTypography(m_settings.boolValue(QStringLiteral("smartTypography")).value_or(true));
    setAllowRemoteMedia(m_settings.boolValue(QStringLiteral("allowRemoteMedia")).value_or(false));
}

void RenderSettings::setRenderedFontSize(double size)
{
    // Inequality, not equality: NaN differs from everything, itself included.
    if (!(size != m_renderedFontSize))
        return;
    // Assigned before the signal, so a slot reads the new value, and one that sets the same
    // ordinary number again ends at the check above.
    m_renderedFontSize = size;
    Q_EMIT renderedFontSizeChanged();
}

void RenderSettings::setRenderedFontFamily(const QString &family)
{
    if (family == m_renderedFontFamily)
        return;
    m_renderedFontFamily = family;
    Q_EMIT renderedFontFamilyChanged();
}

void RenderSettings::setCopyFormatRaw(const QString &format)
{
    if (format == m_copyFormatRaw)
        return;
    m_copyFormatRaw = format;
    Q_EMIT copyFormatRawChanged();
}

void RenderSettings::setInlineFormattingDisabled(bool disabled)
{
    if (disabled == m_inlineFormattingDisabled)
        return;
    m_inlineFormattingDisabled = disabled;
    Q_EMIT inlineFormattingDisabledChanged();
}

void RenderSettings::setSmartTypography(bool enabled)
{
    if (enabled == m_smartTypography)
        return;
    m_smartTypography = enabled;
    Q_EMIT smartTypographyChanged();
}

void RenderSettings::setAllowRemoteMedia(bool allowed)
{
    // An unchanged value stays silent, so a reload caused by an unrelated key does not disturb the
    // readers of this one.
    if (allowed == m_allowRemoteMedia)
        return;
    m_allowRemoteMedia = allowed;
    Q_EMIT allowRemoteMediaChanged();
}

} // namespace tessaly

#include "moc_RenderSettings.cpp"
