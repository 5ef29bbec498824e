#pragma once

#include <QWidget>

class QLabel;

namespace tessaly {

class CaptureInputEdit;
class QuickCaptureService;
class Theme;

// The 80-pixel text box at the top of the capture panel. Its text is the
// service's input text, kept in step both ways without echoes; Return
// submits it. Every successful capture, wherever it started, shows
// "Captured!" over the field for flashDurationMs; a second success does not
// extend the flash (resets are never cancelled). With the desktop's
// animations off the flash shows and hides without fading.
//
// A dropped picture is stored while the panel goes on: meanwhile "Adding the
// picture…" shows in the field's corner; a picture that was not added
// shows why over the field, in the failure colour, for refusalDurationMs
// (or until the next success).
class CaptureInputZone : public QWidget {
    Q_OBJECT
public:
    static constexpr int zoneHeight = 80;
    static constexpr int defaultFlashDurationMs = 800;
    static constexpr int refusalDurationMs = 5000;
    static inline const QString capturedText = QStringLiteral("Captured!");
    static inline const QString waitingText = QStringLiteral("Adding the picture\u2026");

    CaptureInputZone(QuickCaptureService &service, const Theme &theme, QWidget *parent = nullptr);
    ~CaptureInputZone() override;

    CaptureInputEdit *edit() const { return m_edit; }
    bool isShowingSuccess() const { return m_showSuccess; }
    // The confirmation over the field: its symbol and its text.
    QWidget *successView() const { return m_flash; }
    QLabel *successSymbol() const { return m_successSymbol; }
    QLabel *successText() const { return m_successText; }
    // "Adding the picture…", shown while a dropped picture is stored.
    QLabel *waitingView() const { return m_waiting; }
    bool isShowingRefusal() const { return m_showRefusal; }
    void setFlashDurationMs(int ms) { m_flashDurationMs = ms; }

    // Puts the typing cursor in the field (when the panel has been shown).
    void focusInput();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCaptureSuccess();
    void showRefusal(const QString &why);
    void setShowSuccess(bool show);
    void styleFlash(bool refusal);
    void placeWaiting();
    void takeUserEdit();
    void showServiceText(const QString &text);

    QuickCaptureService &m_service;
    const Theme &m_theme;
    CaptureInputEdit *m_edit;
    QWidget *m_flash;
    QLabel *m_successSymbol;
    QLabel *m_successText;
    QLabel *m_waiting;
    bool m_showSuccess = false;
    bool m_showRefusal = false;
    quint64 m_refusalSerial = 0;
    bool m_updatingFromUser = false;
    bool m_programmatic = false;
    int m_flashDurationMs = defaultFlashDurationMs;
};

} // namespace tessaly
