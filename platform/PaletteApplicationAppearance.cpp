/*
 * Switches the whole application between the platform's palette and two of its own. The
 * constructor stores the palette in force at that moment, so it has to run before anything sets
 * another, or the system appearance would give that one back. The own palettes are built by
 * makePalette() from a list of colours at their first use and kept. The desktop's preference is
 * read only inside setAppearance(), so after it changes the caller must call that again.
 */
#include "PaletteApplicationAppearance.h"

#include "DesktopAppearance.h"

#include <QGuiApplication>

namespace tessaly {

namespace {

// Filled by position in lightPalette() and darkPalette(): the order here is the order of the
// colours there. As each field is a QColor, two swapped ones still compile.
struct Roles {
    QColor window, windowText, base, alternateBase, text, button, buttonText, brightText, highlight, highlightedText,
        link, linkVisited, toolTipBase, toolTipText, placeholder, mid, dark, light, shadow, disabledText;
};

QPalette makePalette(const Roles &r)
{
    QPalette p;
    p.setColor(QPalette::Window, r.window);
    p.setColor(QPalette::WindowText, r.windowText);
    p.setColor(QPalette::Base, r.base);
    p.setColor(QPalette::AlternateBase, r.alternateBase);
    p.setColor(QPalette::Text, r.text);
    p.setColor(QPalette::Button, r.button);
    p.setColor(QPalette::ButtonText, r.buttonText);
    p.setColor(QPalette::BrightText, r.brightText);
    p.setColor(QPalette::Highlight, r.highlight);
    p.setColor(QPalette::HighlightedText, r.highlightedText);
    p.setColor(QPalette::Link, r.link);
    p.setColor(QPalette::LinkVisited, r.linkVisited);
    p.setColor(QPalette::ToolTipBase, r.toolTipBase);
    p.setColor(QPalette::ToolTipText, r.toolTipText);
    p.setColor(QPalette::PlaceholderText, r.placeholder);
    p.setColor(QPalette::Light, r.light);
    // A tenth brighter than the button: the dark palette's 60 becomes 66, while the light one's
    // 239 would pass 255 and ends as white.
    p.setColor(QPalette::Midlight, r.button.lighter(110));
    p.setColor(QPalette::Mid, r.mid);
    p.setColor(QPalette::Dark, r.dark);
    p.setColor(QPalette::Shadow, r.shadow);
    // A setColor() without a group writes the active, inactive and disabled colours alike, so the
    // disabled ones must come last or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, r.disabledText);
    return p;
}

} // namespace

// Make this after the application object. Without one the cast gives null, and m_hasGui stays
// false even if a GUI application is created later.
PaletteApplicationAppearance::PaletteApplicationAppearance(const DesktopAppearance *desktop)
    : m_desktop(desktop), m_hasGui(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (m_hasGui)
        m_platformPalette = QGuiApplication::palette();
}

void PaletteApplicationAppearance::setAppearance(Appearance appearance)
{
    if (!m_hasGui)
        return;
    switch (appearance) {
    case Appearance::system: {
        // Lightness runs from 0 to 255, and below the middle counts as dark. With a platform
        // window of 239 and a desktop that prefers dark, the two disagree and the dark palette is
        // set; with a window of 50 they agree and the platform's own stays.
        const bool platformDark = m_platformPalette.color(QPalette::Window).lightness() < 128;
        if (!m_desktop || m_desktop->isDark() == platformDark)
            QGuiApplication::setPalette(m_platformPalette);
        else
            QGuiApplication::setPalette(m_desktop->isDark() ? darkPalette() : lightPalette());
        break;
    }
    case Appearance::light:
        QGuiApplication::setPalette(lightPalette());
        break;
    case Appearance::dark:
        QGuiApplication::setPalette(darkPalette());
        break;
    }
}

QPalette PaletteApplicationAppearance::lightPalette()
{
    static const QPalette palette = makePalette({
        QColor(239, 239, 239), Qt::black, Qt::white, QColor(247, 247, 247), Qt::black, QColor(239, 239, 239),
        Qt::black, Qt::white, QColor(48, 140, 198), Qt::white, QColor(0, 104, 218), QColor(128, 62, 178),
        QColor(255, 255, 220), Qt::black, QColor(0, 0, 0, 128), QColor(184, 184, 184), QColor(159, 159, 159),
        Qt::white, QColor(118, 118, 118), QColor(190, 190, 190),
    });
    return palette;
}

QPalette PaletteApplicationAppearance::darkPalette()
{
    static const QPalette palette = makePalette({
        QColor(50, 50, 50), QColor(235, 235, 235), QColor(30, 30, 30), QColor(40, 40, 40), QColor(235, 235, 235),
        QColor(60, 60, 60), QColor(235, 235, 235), Qt::white, QColor(42, 130, 218), Qt::white,
        QColor(90, 160, 255), QColor(190, 130, 255), QColor(60, 60, 60), QColor(235, 235, 235),
        QColor(255, 255, 255, 110), QColor(80, 80, 80), QColor(35, 35, 35), QColor(75, 75, 75), QColor(20, 20, 20),
        QColor(120, 120, 120),
    });
    return palette;
}

} // namespace tessaly
