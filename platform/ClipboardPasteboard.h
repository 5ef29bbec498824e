#pragma once

#include "Pasteboard.h"

namespace tessaly {

// The desktop's clipboard (QGuiApplication::clipboard()) as a Pasteboard.
// Each write hands the clipboard a new QMimeData holding the forms written
// since the last clear and the new one. Needs a QGuiApplication; main
// thread only.
class ClipboardPasteboard : public Pasteboard {
public:
    void clearContents() override;
    void setString(const QString &text) override;
    void setData(const QString &mimeType, const QByteArray &data) override;
    void setImage(const QImage &image) override;
    QStringList types() const override;
    QByteArray data(const QString &mimeType) const override;

    // The one shared by the program's copy commands.
    static ClipboardPasteboard &general();
};

} // namespace tessaly
