#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QImage;

namespace tessaly {

// The general clipboard as copying code sees it: cleared, then given one
// form after another (the text, then richer forms under their MIME types),
// so that pasting applications pick the richest form they take. The desktop
// one is ClipboardPasteboard; tests give a recording one.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Forgets every form held, also those another program put there.
    virtual void clearContents() = 0;
    // The text form ("text/plain").
    virtual void setString(const QString &text) = 0;
    // Another form, beside those already written since the last clear.
    virtual void setData(const QString &mimeType, const QByteArray &data) = 0;
    // A picture, beside the forms already written; the desktop's clipboard
    // offers it in every image format a pasting program asks for. A
    // pasteboard that keeps only data forms leaves it out.
    virtual void setImage(const QImage &) {}

    virtual QStringList types() const = 0;
    virtual QByteArray data(const QString &mimeType) const = 0;
};

} // namespace tessaly
