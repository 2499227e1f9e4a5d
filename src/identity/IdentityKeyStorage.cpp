/*
 * Keeps the identity bytes in memory, in a file or in the Secret Service, with a further storage
 * that records which of the last two is in use. Loads end in one of three helper-built results, so
 * found, absent and failed stay distinct on the way up. The recorded storage follows its setting
 * when there is one; without it, load looks in the file and then the keyring, and save picks a
 * backend.
 */
#include "IdentityKeyStorage.h"

#include "AtomicFile.h"
#include "Defaults.h"
#include "SecretService.h"
#include "XdgPaths.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

IdentityLoad failedLoad(const QString &error)
{
    IdentityLoad load;
    load.outcome = IdentityLoad::Outcome::failed;
    load.error = error;
    return load;
}

// Does not look at the content: a file of zero bytes still counts as found, not as absent. The
// caller's array is left alone, so callers wipe their own temporary.
IdentityLoad loaded(const QByteArray &bytes)
{
    IdentityLoad load;
    load.outcome = IdentityLoad::Outcome::bytes;
    load.bytes = Crypto::SecretBytes(bytes);
    return load;
}

IdentityLoad absentLoad()
{
    IdentityLoad load;
    load.outcome = IdentityLoad::Outcome::absent;
    return load;
}

// Far more than an identity holds; a file that large is not one.
constexpr qsizetype largestIdentityFile = 64 * 1024;

}

IdentityLoad MemoryIdentityKeyStorage::load()
{
    return key ? loaded(*key) : absentLoad();
}

bool MemoryIdentityKeyStorage::save(const QByteArray &bytes)
{
    key = QByteArray(bytes.constData(), bytes.size());
    return true;
}

FileIdentityKeyStorage::FileIdentityKeyStorage(const QString &path)
    : m_path(path)
{
}

QString FileIdentityKeyStorage::defaultPath()
{
    return XdgPaths::imletDataFolder() + QStringLiteral("/identity");
}

IdentityLoad FileIdentityKeyStorage::load()
{
    const QByteArray path = QFile::encodeName(m_path);
    // Without O_NONBLOCK a FIFO in the file's place would hang the launch.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Only a missing path means absent. A file without read permission gives EACCES and so
        // fails, which keeps it from being taken for no identity.
        if (errno == ENOENT)
            return absentLoad();
        return failedLoad(QStringLiteral("Could not read %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st {};
    // Checks the opened descriptor, not the path, so the file measured is the file read. 65536
    // bytes pass, 65537 are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > largestIdentityFile) {
        ::close(fd);
        return failedLoad(QStringLiteral("%1 is not an identity file.").arg(m_path));
    }
    QByteArray data(qsizetype(st.st_size), '\0');
    qsizetype done = 0;
    // One read may return less than asked: of 100 bytes, 60 may come first, and the loop then asks
    // for the other 40.
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept before close and cleanse, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            Crypto::cleanse(data);
            return failedLoad(QStringLiteral("Could not read %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(error))));
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    // If the file shrank after fstat, this drops the zero filler that no read replaced.
    data.truncate(done);
    IdentityLoad load = loaded(data);
    Crypto::cleanse(data);
    return load;
}

bool FileIdentityKeyStorage::save(const QByteArray &bytes)
{
    return bool(AtomicFile::write(m_path, bytes, 0600));
}

// Together with the account this addresses the keyring item for both load and save; with either
// changed, an identity saved earlier would no longer be found.
QString SecretServiceIdentityKeyStorage::service()
{
    return QStringLiteral("app.imlet.identity");
}

QString SecretServiceIdentityKeyStorage::account()
{
    return QStringLiteral("imlet-id");
}

QString SecretServiceIdentityKeyStorage::label()
{
    return QStringLiteral("Imlet ID");
}

IdentityLoad SecretServiceIdentityKeyStorage::load()
{
    SecretServiceClient::Lookup lookup = SecretServiceClient::lookup(service(), account());
    switch (lookup.outcome) {
    case SecretServiceClient::Lookup::Outcome::found: {
        IdentityLoad load = loaded(lookup.secret);
        Crypto::cleanse(lookup.secret);
        return load;
    }
    case SecretServiceClient::Lookup::Outcome::absent:
        return absentLoad();
    case SecretServiceClient::Lookup::Outcome::failed:
        break;
    }
    return failedLoad(lookup.error);
}

bool SecretServiceIdentityKeyStorage::save(const QByteArray &bytes)
{
    return SecretServiceClient::store(service(), account(), label(), bytes);
}

RecordedIdentityKeyStorage::RecordedIdentityKeyStorage(Defaults &defaults, IdentityKeyStorage &secretService,
                                                       IdentityKeyStorage &file, bool sessionHasSecretService)
    : m_defaults(defaults)
    , m_secretService(secretService)
    , m_file(file)
    , m_sessionHasSecretService(sessionHasSecretService)
{
}

QString RecordedIdentityKeyStorage::settingKey()
{
    return QStringLiteral("identity.storage");
}

// Written into the settings, so changing it makes existing records unknown: load then fails and
// save returns false.
QString RecordedIdentityKeyStorage::secretServiceValue()
{
    return QStringLiteral("secretService");
}

QString RecordedIdentityKeyStorage::fileValue()
{
    return QStringLiteral("file");
}

IdentityLoad RecordedIdentityKeyStorage::load()
{
    if (m_defaults.contains(settingKey())) {
        const QString recorded = m_defaults.stringValue(settingKey()).value_or(QString());
        if (recorded == secretServiceValue())
            return m_secretService.load();
        if (recorded == fileValue())
            return m_file.load();
        // Also reached when the setting exists but holds no string.
        return failedLoad(QStringLiteral("The identity is kept in a place this version does not know."));
    }
    // Nothing recorded yet: an identity found in either place is adopted,
    // so that losing the setting never costs the identity.
    IdentityLoad load = m_file.load();
    if (load.outcome == IdentityLoad::Outcome::bytes)
        m_defaults.setValue(settingKey(), fileValue());
    // A file that is there but cannot be read ends the search too; going on to the keyring could
    // adopt a different identity.
    if (load.outcome != IdentityLoad::Outcome::absent || !m_sessionHasSecretService)
        return load;
    load = m_secretService.load();
    // Absent leaves the setting unset, so the first save still chooses the place.
    if (load.outcome == IdentityLoad::Outcome::bytes)
        m_defaults.setValue(settingKey(), secretServiceValue());
    return load;
}

bool RecordedIdentityKeyStorage::save(const QByteArray &bytes)
{
    if (m_defaults.contains(settingKey())) {
        const QString recorded = m_defaults.stringValue(settingKey()).value_or(QString());
        if (recorded == secretServiceValue())
            return m_secretService.save(bytes);
        if (recorded == fileValue())
            return m_file.save(bytes);
        return false;
    }
    const bool toSecretService = m_sessionHasSecretService;
    IdentityKeyStorage &chosen = toSecretService ? m_secretService : m_file;
    // The bytes go first and the record second: after a failed save nothing is recorded, and the
    // next call chooses afresh.
    if (!chosen.save(bytes))
        return false;
    m_defaults.setValue(settingKey(), toSecretService ? secretServiceValue() : fileValue());
    m_defaults.sync();
    return true;
}
