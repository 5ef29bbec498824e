#pragma once

#include <QObject>
#include <QString>

namespace tessaly {

class Settings;

// The display settings of rendered text, mirrored from the settings store:
// font size and family, copy format, inline formatting, smart typography and
// remote media. It re-reads them after every change of any key and signals a
// property only when its value really changed, so a change of one setting
// redraws only what reads it. It never writes the settings.
//
// Main thread only.
class RenderSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double renderedFontSize READ renderedFontSize WRITE setRenderedFontSize NOTIFY renderedFontSizeChanged)
    Q_PROPERTY(QString renderedFontFamily READ renderedFontFamily WRITE setRenderedFontFamily NOTIFY
                   renderedFontFamilyChanged)
    Q_PROPERTY(QString copyFormatRaw READ copyFormatRaw WRITE setCopyFormatRaw NOTIFY copyFormatRawChanged)
    Q_PROPERTY(bool inlineFormattingDisabled READ inlineFormattingDisabled WRITE setInlineFormattingDisabled NOTIFY
                   inlineFormattingDisabledChanged)
    Q_PROPERTY(bool smartTypography READ smartTypography WRITE setSmartTypography NOTIFY smartTypographyChanged)
    Q_PROPERTY(bool allowRemoteMedia READ allowRemoteMedia WRITE setAllowRemoteMedia NOTIFY allowRemoteMediaChanged)

public:
    // Over Settings::shared(), created on first use and kept for the life of
    // the process.
    static RenderSettings &shared();

    explicit RenderSettings(Settings &settings, QObject *parent = nullptr);

    double renderedFontSize() const { return m_renderedFontSize; }
    QString renderedFontFamily() const { return m_renderedFontFamily; }
    // "plain", "markdown" or "richText" as stored, unchecked: readers treat
    // any other text as "markdown".
    QString copyFormatRaw() const { return m_copyFormatRaw; }
    bool inlineFormattingDisabled() const { return m_inlineFormattingDisabled; }
    bool smartTypography() const { return m_smartTypography; }
    bool allowRemoteMedia() const { return m_allowRemoteMedia; }

    // In memory only: the next reload puts back the stored setting. A font
    // size that is not a number always counts as a change.
    void setRenderedFontSize(double size);
    void setRenderedFontFamily(const QString &family);
    void setCopyFormatRaw(const QString &format);
    void setInlineFormattingDisabled(bool disabled);
    void setSmartTypography(bool enabled);
    void setAllowRemoteMedia(bool allowed);

    // Re-reads the six keys; a key that is missing or holds another type
    // gives its default (15, "", "markdown", true, true, false).
    void reload();

Q_SIGNALS:
    void renderedFontSizeChanged();
    void renderedFontFamilyChanged();
    void copyFormatRawChanged();
    void inlineFormattingDisabledChanged();
    void smartTypographyChanged();
    void allowRemoteMediaChanged();

private:
    Settings &m_settings;
    double m_renderedFontSize = 15;
    QString m_renderedFontFamily;
    QString m_copyFormatRaw = QStringLiteral("markdown");
    bool m_inlineFormattingDisabled = true;
    bool m_smartTypography = true;
    bool m_allowRemoteMedia = false;
};

} // namespace tessaly
