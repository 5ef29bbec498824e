#pragma once

// A certificate and key for 127.0.0.1, made at the test's run by the openssl
// tool in a folder of its own and removed with it: a local TLS host for the
// tests that no machine trusts but the client told to.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTemporaryDir>

namespace tessaly::test {

class SelfSignedCertificate {
public:
    SelfSignedCertificate()
    {
        if (!m_dir.isValid() || !QSslSocket::supportsSsl())
            return;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), keyPath(),
                       QStringLiteral("-out"), certificatePath()});
        if (!openssl.waitForFinished(-1) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return;
        QFile certificateFile(certificatePath());
        QFile keyFile(keyPath());
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return;
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
        const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || key.isNull())
            return;
        m_server = QSslConfiguration::defaultConfiguration();
        m_server.setLocalCertificateChain(chain);
        m_server.setPrivateKey(key);
        m_server.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_made = true;
    }

    // False when the openssl tool or Qt's TLS backend is missing.
    bool made() const { return m_made; }
    // The certificate alone, in PEM: what a client is told to trust.
    QString certificatePath() const { return m_dir.filePath(QStringLiteral("host.pem")); }
    // What a host serving it uses.
    const QSslConfiguration &serverConfiguration() const { return m_server; }

private:
    QString keyPath() const { return m_dir.filePath(QStringLiteral("host.key")); }

    QTemporaryDir m_dir;
    QSslConfiguration m_server;
    bool m_made = false;
};

} // namespace tessaly::test
