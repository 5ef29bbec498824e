#pragma once

#include "chrome/CaptureTypeButton.h"

namespace tessaly {

class QuickCaptureService;

// One capture type's tile: its prefix in large monospaced type. A click
// captures the typed text with the prefix (nothing when the text is blank)
// and lights the tile for pressedMs; text dropped on it is captured with the
// prefix, the typed text left alone. A text drag over it lights it too.
class CaptureTile : public CaptureTypeButton {
    Q_OBJECT
public:
    static constexpr int pressedMs = 150;

    CaptureTile(const QString &prefix, const QString &label, const QColor &color, QuickCaptureService &service,
                QWidget *parent = nullptr);

    const QString &prefix() const { return m_prefix; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void handleTap();
    void updateActive();

    QString m_prefix;
    QuickCaptureService &m_service;
    bool m_targeted = false;
    int m_presses = 0;
};

} // namespace tessaly
