#include "Defaults.h"

#include "AtomicFile.h"
#include "XdgPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Defaults *s_shared = nullptr;

std::optional<qint64> integerFrom(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok, 10);
        if (ok)
            return n;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// INI keeps a bool or a number as its text, so a value set in this session is
// kept in that form too: a read now answers what a read after the next start
// will, and setting true where "true" is stored changes nothing.
QVariant storedForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return value;
    }
}

// QSettings keeps the mode of an existing file and gives a new one 0666 minus
// the umask, so the file is made first, and made private if it was not.
void preparePrivateFile(const QString &folder, const QString &path)
{
    AtomicFile::makePrivateFolder(folder);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    ::close(fd);
}

}

Defaults::Defaults(QObject *parent)
    : QObject(parent)
{
    open();
}

Defaults::~Defaults() = default;

Defaults &Defaults::shared()
{
    if (!s_shared)
        s_shared = new Defaults;
    return *s_shared;
}

void Defaults::reload()
{
    shared().open();
}

void Defaults::open()
{
    if (m_settings)
        m_settings->sync();
    const QString folder = XdgPaths::imletConfigFolder();
    const QString path = folder + QStringLiteral("/Imlet.conf");
    preparePrivateFile(folder, path);
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    watchFile();
}

void Defaults::watchFile()
{
    // The watcher needs the application's event loop; settings read before
    // it exists are read again at the next open.
    m_watcher.reset();
    if (!QCoreApplication::instance())
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    const QString path = m_settings->fileName();
    // A writer that replaces the file by a rename ends the watch on the old
    // one, so the folder is watched too, and the file again after each change.
    m_watcher->addPath(QFileInfo(path).absolutePath());
    m_watcher->addPath(path);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &Defaults::takeOutsideChanges);
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &Defaults::takeOutsideChanges);
}

void Defaults::takeOutsideChanges()
{
    QMap<QString, QVariant> before;
    for (const QString &key : m_settings->allKeys())
        before.insert(key, m_settings->value(key));
    // Writes what this process changed and reads what others wrote; this
    // process's own changes were announced when they were made.
    m_settings->sync();
    QStringList changed;
    for (const QString &key : m_settings->allKeys()) {
        const auto old = before.constFind(key);
        if (old == before.constEnd() || *old != m_settings->value(key))
            changed << key;
        before.remove(key);
    }
    changed << before.keys();
    const QString path = m_settings->fileName();
    if (m_watcher && QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    for (const QString &key : std::as_const(changed))
        emit valueChanged(key);
}

QString Defaults::filePath() const
{
    return m_settings->fileName();
}

QVariant Defaults::value(const QString &key) const
{
    return m_settings->value(key);
}

bool Defaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void Defaults::setValue(const QString &key, const QVariant &value)
{
    const QVariant stored = storedForm(value);
    if (m_settings->contains(key) && m_settings->value(key) == stored)
        return;
    keepFilePrivate();
    m_settings->setValue(key, stored);
    emit valueChanged(key);
}

void Defaults::remove(const QString &key)
{
    if (!m_settings->contains(key))
        return;
    keepFilePrivate();
    m_settings->remove(key);
    emit valueChanged(key);
}

void Defaults::keepFilePrivate()
{
    // Someone may have removed the file or its folder since it was opened;
    // QSettings would write it back world-readable.
    const QString path = m_settings->fileName();
    if (!QFileInfo::exists(path))
        preparePrivateFile(QFileInfo(path).absolutePath(), path);
}

std::optional<bool> Defaults::boolValue(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> Defaults::integerValue(const QString &key) const
{
    return integerFrom(m_settings->value(key));
}

std::optional<QString> Defaults::stringValue(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<QMap<QString, qint64>> Defaults::integerMap(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QMap<QString, qint64> result;
    const QVariantMap map = v.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto n = integerFrom(it.value());
        if (!n)
            return std::nullopt;
        result.insert(it.key(), *n);
    }
    return result;
}

void Defaults::sync()
{
    m_settings->sync();
}
