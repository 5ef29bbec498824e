#pragma once

#include "platform/Pasteboard.h"

#include <QImage>
#include <QMap>
#include <QStringList>

namespace tessaly::test {

// A pasteboard that keeps its forms in memory and the calls made on it in
// order ("clear", "string", "image", or the MIME type of setData).
class RecordingPasteboard : public Pasteboard {
public:
    void clearContents() override
    {
        calls.push_back(QStringLiteral("clear"));
        forms.clear();
        image = QImage();
    }
    void setString(const QString &text) override
    {
        calls.push_back(QStringLiteral("string"));
        forms.insert(QStringLiteral("text/plain"), text.toUtf8());
    }
    void setData(const QString &mimeType, const QByteArray &data) override
    {
        calls.push_back(mimeType);
        forms.insert(mimeType, data);
    }
    void setImage(const QImage &picture) override
    {
        calls.push_back(QStringLiteral("image"));
        image = picture;
    }
    QStringList types() const override { return forms.keys(); }
    // The text form as written, or an empty text.
    QString text() const { return QString::fromUtf8(forms.value(QStringLiteral("text/plain"))); }
    QByteArray data(const QString &mimeType) const override { return forms.value(mimeType); }

    QStringList calls;
    QMap<QString, QByteArray> forms;
    QImage image; // the last picture set
};

} // namespace tessaly::test
