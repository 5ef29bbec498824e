#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QtGlobal>

namespace tessaly::test {

// The threads on which ImageDecoder refused a picture past its limits (it
// tells the media log), while this lives: how a test sees where decoding
// ran. One at a time (the message handler is global).
class PictureRefusals {
public:
    PictureRefusals()
    {
        QMutexLocker lock(&mutex());
        threads().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &line) {
            if (QByteArray(context.category) == "com.orvend.Tessaly.ImageStorage"
                && line.startsWith(QLatin1String("Refused a picture"))) {
                QMutexLocker lock(&mutex());
                threads().push_back(QThread::currentThread());
            }
        });
    }
    ~PictureRefusals() { qInstallMessageHandler(m_previous); }
    PictureRefusals(const PictureRefusals &) = delete;
    PictureRefusals &operator=(const PictureRefusals &) = delete;

    QList<QThread *> seen() const
    {
        QMutexLocker lock(&mutex());
        return threads();
    }

private:
    static QList<QThread *> &threads()
    {
        static QList<QThread *> list;
        return list;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }

    QtMessageHandler m_previous;
};

} // namespace tessaly::test
