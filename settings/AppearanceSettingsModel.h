#pragma once

#include "themes/FontCatalog.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tessaly {

class Settings;

// The Appearance tab without widgets: the eight keys it binds, the options
// its two family pickers offer, the slider positions and value texts, and
// the job that loads the font lists each time the tab shows and resets a
// stored family that is not installed.
//
// Reading never writes: a key that holds another type, or a number that is
// not finite, shows its default; a number outside a slider's range shows
// the nearest position. Main thread only.
class AppearanceSettingsModel : public QObject {
    Q_OBJECT
public:
    struct Option {
        enum class Kind { option, separator, groupTitle };
        Kind kind = Kind::option;
        QString title;
        QString value; // what the option stores; empty for the others
    };
    struct PaperStyle {
        QString rawValue;
        QString title;
    };

    static constexpr int minimumSize = 10;
    static constexpr int maximumSize = 24;
    // The opacity slider moves in steps of 5 %.
    static constexpr int minimumOpacityPercent = 50;
    static constexpr int maximumOpacityPercent = 100;
    static constexpr int opacityStepPercent = 5;

    static const QList<PaperStyle> &paperStyles();

    AppearanceSettingsModel(Settings &settings, FontCatalog &catalog, QObject *parent = nullptr);

    QString editorFontFamily() const;
    double editorFontSize() const;
    QString editorPaperStyle() const;
    // The title of the stored paper style; none for a value of no style.
    std::optional<QString> editorPaperStyleTitle() const;
    QString renderedFontFamily() const;
    double renderedFontSize() const;
    bool useContentSpecificFonts() const;
    double windowOpacity() const;
    bool showLockButton() const;

    QList<Option> editorFamilyOptions() const;
    QList<Option> renderedFamilyOptions() const;

    // Slider positions: whole points, and opacity in percent.
    static int sizePosition(double size);
    static int opacityPosition(double opacity);
    // "16 pt" and "100%": the shown number truncated toward zero.
    static QString sizeText(double size);
    static QString opacityText(double opacity);

    void setEditorFontFamily(const QString &family);
    void setEditorFontSize(int points);
    void setEditorPaperStyle(const QString &rawValue);
    void setRenderedFontFamily(const QString &family);
    void setRenderedFontSize(int points);
    void setUseContentSpecificFonts(bool on);
    void setWindowOpacityPercent(int percent);
    void setShowLockButton(bool on);

    // Starts the loading job: a zero-delay job on the main thread, so it
    // never runs inside a control's write.
    void scheduleFontLoad();
    // The job itself: loads both lists, then resets each stored family that
    // no list has.
    void loadFonts();
    bool fontsLoaded() const { return m_fontsLoaded; }

Q_SIGNALS:
    void changed();

private:
    double number(const QString &key, double fallback) const;

    Settings &m_settings;
    FontCatalog &m_catalog;
    FontCatalog::EditorFonts m_editorFonts;
    FontCatalog::RenderedFontGroups m_renderedFonts;
    bool m_fontsLoaded = false;
};

} // namespace tessaly
