/*
 * Publishes a service by writing a small file into a folder and finds one by reading such a file
 * back. advertise() remembers the path and the bytes it wrote, and withdraw(), which also runs
 * before each new advertise() and on destruction, uses both to remove only its own file. Lookups
 * read once and hand their result to answer(), which calls back from the event loop.
 */
#include "FileDiscovery.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The start of a regular file (through links), never blocking on a pipe or
// a device that stands where the file should be.
std::optional<QByteArray> readSmallFile(const QString &path)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QByteArray bytes;
    // Checked on the open descriptor, so the test and the read concern the same file even if the
    // path is replaced in between.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        char chunk[256];
        ssize_t n;
        do {
            n = ::read(fd, chunk, sizeof chunk);
        } while (n < 0 && errno == EINTR);
        ok = n >= 0;
        if (ok)
            bytes = QByteArray(chunk, qsizetype(n));
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

// "a.b.c.d" or "a.b.c.d:port"; the port is needed when `needsPort`.
std::optional<ServiceDiscovery::Found> parse(const QByteArray &content, bool needsPort)
{
    const QString text = QString::fromUtf8(content).trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? text : text.left(colon);
    QHostAddress address;
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    // The address itself must be a dotted quad, not a number Qt also reads.
    if (host.count(QLatin1Char('.')) != 3)
        return std::nullopt;
    if (!needsPort)
        return ServiceDiscovery::Found {address, 0};
    if (colon < 0)
        return std::nullopt;
    bool ok = false;
    // Read wider than 16 bits so that a port too large is refused: 70000 cast straight to quint16
    // would become 4464.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return ServiceDiscovery::Found {address, quint16(port)};
}

}

FileDiscovery::FileDiscovery(const QString &folder, QObject *parent) : ServiceDiscovery(parent), m_folder(folder)
{
}

FileDiscovery::~FileDiscovery()
{
    withdraw();
}

QString FileDiscovery::pathOf(const QString &name) const
{
    // The leading dot also rules out "." and "..", and a null character would cut the path short
    // when it reaches the system call.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return {};
    return QDir(m_folder).filePath(name);
}

void FileDiscovery::advertise(const QString &name, const QString &, quint16 port)
{
    withdraw();
    const QString path = pathOf(name);
    if (path.isEmpty() || port == 0)
        return;
    const QByteArray content = "127.0.0.1:" + QByteArray::number(port);
    if (!AtomicFile::write(path, content, 0644))
        return;
    // Set only after the write succeeded, so isAdvertising() stays false after a bad name, a zero
    // port or a failed write.
    m_published = path;
    m_content = content;
}

void FileDiscovery::withdraw()
{
    if (m_published.isEmpty())
        return;
    // Another copy may have taken the name since; its file stays.
    if (readSmallFile(m_published) == m_content)
        QFile::remove(m_published);
    m_published.clear();
    m_content.clear();
}

bool FileDiscovery::isAdvertising() const
{
    return !m_published.isEmpty();
}

void FileDiscovery::resolve(const QString &name, const QString &, int, Done done)
{
    std::optional<Found> found;
    const QString path = pathOf(name);
    if (!path.isEmpty()) {
        if (const std::optional<QByteArray> content = readSmallFile(path))
            found = parse(*content, true);
    }
    answer(std::move(done), found);
}

void FileDiscovery::resolveHost(const QString &hostName, int, Done done)
{
    std::optional<Found> found;
    const QString path = pathOf(hostName);
    if (!path.isEmpty()) {
        if (const std::optional<QByteArray> content = readSmallFile(path))
            found = parse(*content, false);
    }
    answer(std::move(done), found);
}

void FileDiscovery::answer(Done done, std::optional<Found> found)
{
    // `done` runs after the lookup has returned, never inside it, and is dropped if this object is
    // destroyed first.
    QTimer::singleShot(0, this, [done = std::move(done), found] { done(found); });
}
