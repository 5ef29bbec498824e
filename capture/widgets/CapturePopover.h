#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tessaly {

class CaptureInputZone;
class DrawnTextLabel;
class QuickCaptureService;
class Settings;
class Theme;

// The capture panel's content: a header of the bird symbol and the target
// note's title ("Tessaly" while the title is empty; drawn as the editor
// draws it, DrawnTextLabel), then either "Create a note to get started"
// (no target) or the input zone and the rows of type tiles. Built again
// whenever the target, its title, the prefix mapping or a setting changes.
class CapturePopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 280;
    static constexpr int maxTilesPerRow = 4;
    static constexpr int headerSpacing = 6;
    static inline const QString emptyStateText = QStringLiteral("Create a note to get started");

    CapturePopover(QuickCaptureService &service, Settings &settings, const Theme &theme, QWidget *parent = nullptr);

    // None while no target note is set.
    CaptureInputZone *inputZone() const { return m_inputZone; }
    QString headerText() const;
    // The header's two parts: the symbol and the title.
    QLabel *headerSymbol() const { return m_headerSymbol; }
    DrawnTextLabel *headerTitle() const { return m_header; }
    // Draws everything again in another theme.
    void setTheme(const Theme &theme);

private:
    void rebuild();

    QuickCaptureService &m_service;
    Settings &m_settings;
    const Theme *m_theme;
    QLabel *m_headerSymbol;
    DrawnTextLabel *m_header;
    QWidget *m_body = nullptr;
    CaptureInputZone *m_inputZone = nullptr;
};

} // namespace tessaly
