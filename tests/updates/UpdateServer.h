#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A feed host for the engine: python3's file server wrapped in TLS on
// 127.0.0.1, with a certificate from a throwaway authority, and an Ed25519
// signing key made by openssl for the test alone. Files are served from
// root(); every request path is logged, and "/to-http/<path>" redirects to
// the same server's plain-http twin.
class UpdateServer
{
public:
    UpdateServer();
    ~UpdateServer();

    bool ready() const { return m_port != 0; }
    QList<QSslCertificate> authority() const;
    QByteArray publicKey() const { return m_publicKey; }
    QUrl url(const QString &path) const;
    QUrl httpUrl(const QString &path) const;

    void put(const QString &path, const QByteArray &content);
    // The signature text of `content` by this server's key, or by a fresh key.
    QByteArray signature(const QByteArray &content, bool otherKey = false) const;
    // Writes the feed and its ".sig".
    void putSignedFeed(const QString &path, const QByteArray &feed);
    QStringList requests() const;
    QString root() const { return m_dir.filePath("www"); }

    // A gzip'd tarball of the folder `source`, made by tar.
    static QByteArray tarball(const QString &source, const QStringList &extraArguments = {});

private:
    QString run(const QStringList &arguments) const;
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_plain;
    quint16 m_port = 0;
    quint16 m_plainPort = 0;
    QByteArray m_publicKey;
};
