#pragma once

#include "chrome/CopyFlash.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tessaly {

class ItemViewContext;

// Wraps views that copy as one text when clicked: a click anywhere in the
// frame, empty space included, puts the text on the pasteboard in the
// user's copy format and washes the frame in the theme's copy-flash colour
// for a moment. The text is asked for when the copy runs, on a later turn of
// the event loop than the click, so it is always the current one.
//
// Clicks the wrapped views take for themselves (a link, a button) never
// reach the frame and copy nothing. Each copy starts its own reset of the
// flash, so quick clicks all copy and the flash ends one delay after the
// first. The accessible action "Copy" copies like a click.
class CopyableFrame : public QWidget {
    Q_OBJECT
public:
    using CopyText = std::function<QString()>;

    CopyableFrame(ItemViewContext &context, CopyText copyText, QWidget *parent = nullptr);

    // The wrapped view; the frame takes it over (a previous one is deleted).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    void setCopyText(CopyText copyText) { m_copyText = std::move(copyText); }

    bool isCopied() const { return m_copied; }
    CopyFlash *flash() const { return m_flash.data(); }

    // Runs the copy on a later turn of the event loop.
    void scheduleCopy();

Q_SIGNALS:
    void copied(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void copy();
    void setCopied(bool copied);
    void applyTheme();

    ItemViewContext &m_context;
    CopyText m_copyText;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    // Guarded: a pending reset may still run while the children go.
    QPointer<CopyFlash> m_flash;
    bool m_copied = false;
    bool m_pressed = false;
};

} // namespace tessaly
