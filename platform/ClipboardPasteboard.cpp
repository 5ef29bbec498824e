/*
 * Adds one form at a time to the desktop's clipboard, whose content can only be replaced as a
 * whole. Each setter copies the forms held now, puts its own in and hands the result back, so a
 * caller clears first to drop what an earlier copy left. Reads go straight to the clipboard.
 */
#include "ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace tessaly {

namespace {

// A copy of the forms the clipboard holds now.
QMimeData *currentForms()
{
    auto *forms = new QMimeData;
    // The held object belongs to the clipboard and goes when it is replaced, so its bytes are
    // copied into a new one.
    if (const QMimeData *held = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &type : held->formats())
            forms->setData(type, held->data(type));
    }
    return forms;
}

} // namespace

void ClipboardPasteboard::clearContents() { QGuiApplication::clipboard()->clear(); }

void ClipboardPasteboard::setString(const QString &text)
{
    QMimeData *forms = currentForms();
    forms->setText(text);
    // The clipboard takes ownership of the forms, so they are not deleted here.
    QGuiApplication::clipboard()->setMimeData(forms);
}

void ClipboardPasteboard::setData(const QString &mimeType, const QByteArray &data)
{
    QMimeData *forms = currentForms();
    forms->setData(mimeType, data);
    QGuiApplication::clipboard()->setMimeData(forms);
}

void ClipboardPasteboard::setImage(const QImage &image)
{
    QMimeData *forms = currentForms();
    forms->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(forms);
}

QStringList ClipboardPasteboard::types() const
{
    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
    return held ? held->formats() : QStringList();
}

QByteArray ClipboardPasteboard::data(const QString &mimeType) const
{
    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
    return held ? held->data(mimeType) : QByteArray();
}

ClipboardPasteboard &ClipboardPasteboard::general()
{
    static ClipboardPasteboard pasteboard;
    return pasteboard;
}

} // namespace tessaly
