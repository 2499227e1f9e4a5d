/*
 * Builds a throwaway HTTPS host: the constructor makes certificates and signing keys with the
 * openssl tool in one temporary directory, then runs the same python3 script twice, as plain HTTP
 * and then with TLS. Both processes print the port they got, and the URL builders use those ports.
 * They serve one www folder and append to one request log, so put() affects both and requests()
 * doesn't tell them apart.
 */
#include "UpdateServer.h"

#include "support/WaitFor.h"

#include <QDir>
#include <QFile>

namespace {

// Port 0 lets the system pick a free port, printed only once the socket is bound and any TLS
// wrapping is done. The path is logged before the redirect branch, so a redirect followed to the
// plain server leaves two entries: /to-http/feed.json, then /feed.json.
const char serverScript[] = R"PY(
import http.server, ssl, sys, os, functools
root, log, mode, target = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        with open(log, 'a') as f:
            f.write(self.path + '\n')
        if self.path.startswith('/to-http/'):
            self.send_response(302)
            self.send_header('Location', target + self.path[len('/to-http'):])
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        super().do_GET()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=root))
if mode == 'tls':
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[5], sys.argv[6])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

quint16 startServer(QProcess &process, const QStringList &arguments)
{
    process.start("python3", arguments);
    if (!waitUntil([&] { return process.canReadLine(); }))
        return 0;
    return quint16(process.readLine().trimmed().toUInt());
}

}

UpdateServer::UpdateServer()
{
    QDir(m_dir.path()).mkpath("www");
    const QString d = m_dir.path();
    QFile script(d + "/server.py");
    script.open(QIODevice::WriteOnly);
    script.write(serverScript);
    script.close();
    QFile ext(d + "/ext.cnf");
    ext.open(QIODevice::WriteOnly);
    // The URLs use an IP address instead of a host name, so the certificate has to carry it as an
    // IP entry.
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
         "-subj", "/CN=Throwaway Test Authority", "-keyout", d + "/ca.key", "-out", d + "/ca.pem"});
    run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=127.0.0.1",
         "-keyout", d + "/server.key", "-out", d + "/server.csr"});
    run({"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
         "-CAcreateserial", "-days", "2", "-extfile", d + "/ext.cnf", "-out", d + "/server.pem"});
    run({"genpkey", "-algorithm", "ed25519", "-out", d + "/sign.key"});
    run({"genpkey", "-algorithm", "ed25519", "-out", d + "/other.key"});
    run({"pkey", "-in", d + "/sign.key", "-pubout", "-outform", "DER", "-out", d + "/sign.pub"});
    // The DER form of an Ed25519 public key is 44 bytes, a 12-byte header and then the raw key, so
    // the last 32 bytes are the key itself.
    QFile pub(d + "/sign.pub");
    if (pub.open(QIODevice::ReadOnly))
        m_publicKey = pub.readAll().right(32);

    // The plain server starts first because its port goes into the TLS server's redirect target.
    // The script reads four arguments in either mode, so "-" fills the target's place here.
    m_plainPort = startServer(m_plain, {d + "/server.py", root(), d + "/requests.log", "plain", "-"});
    m_port = startServer(m_server, {d + "/server.py", root(), d + "/requests.log", "tls",
                                    QString("http://127.0.0.1:%1").arg(m_plainPort), d + "/server.pem",
                                    d + "/server.key"});
}

UpdateServer::~UpdateServer()
{
    for (QProcess *process : {&m_server, &m_plain}) {
        process->kill();
        process->waitForFinished();
    }
}

// Blocks for up to 60 seconds and returns openssl's error output. A failed constructor step shows
// later: without server.pem the TLS script exits before printing a port, and ready() stays false.
QString UpdateServer::run(const QStringList &arguments) const
{
    QProcess openssl;
    openssl.start("openssl", arguments);
    openssl.waitForFinished(60000);
    return QString::fromUtf8(openssl.readAllStandardError());
}

QList<QSslCertificate> UpdateServer::authority() const
{
    return QSslCertificate::fromPath(m_dir.filePath("ca.pem"));
}

QUrl UpdateServer::url(const QString &path) const
{
    return QUrl(QString("https://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QUrl UpdateServer::httpUrl(const QString &path) const
{
    return QUrl(QString("http://127.0.0.1:%1%2").arg(m_plainPort).arg(path));
}

void UpdateServer::put(const QString &path, const QByteArray &content)
{
    const QString file = root() + path;
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(content);
}

QByteArray UpdateServer::signature(const QByteArray &content, bool otherKey) const
{
    const QString input = m_dir.filePath("to-sign");
    QFile in(input);
    in.open(QIODevice::WriteOnly | QIODevice::Truncate);
    in.write(content);
    in.close();
    const QString output = m_dir.filePath("signed");
    // Without this, a failed signing would return the previous call's signature; now it yields
    // just a newline.
    QFile::remove(output);
    run({"pkeyutl", "-sign", "-rawin", "-inkey", m_dir.filePath(otherKey ? "other.key" : "sign.key"), "-in",
         input, "-out", output});
    QFile out(output);
    out.open(QIODevice::ReadOnly);
    return out.readAll().toBase64() + "\n";
}

void UpdateServer::putSignedFeed(const QString &path, const QByteArray &feed)
{
    put(path, feed);
    put(path + ".sig", signature(feed));
}

QStringList UpdateServer::requests() const
{
    QFile log(m_dir.filePath("requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

// tar runs inside `source`, so `extraArguments` has to name what to pack relative to it, such as
// ".".
QByteArray UpdateServer::tarball(const QString &source, const QStringList &extraArguments)
{
    QProcess tar;
    tar.setWorkingDirectory(source);
    tar.start("tar", QStringList{"-czf", "-"} + extraArguments);
    tar.waitForFinished(60000);
    return tar.readAllStandardOutput();
}
