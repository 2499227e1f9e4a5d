/*
 * Keeps one desktop entry file in step with the wish to start at login, and reads the answer back
 * from that file on each query. Enabling builds a fresh entry and hands its bytes to AtomicFile;
 * disabling unlinks it. The only state is the entry's path, so the calls need no order.
 */
#include "Autostart.h"

#include "AtomicFile.h"
#include "DesktopEntry.h"
#include "XdgPaths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

QString Autostart::defaultPath()
{
    return XdgPaths::configHome() + QStringLiteral("/autostart/imlet.desktop");
}

Autostart::Autostart(QString entryPath)
    : m_entryPath(std::move(entryPath))
{
}

bool Autostart::isEnabled() const
{
    // Opening a FIFO or a device for reading may wait for ever; only a
    // regular file (or a link to one) is an entry.
    if (!QFileInfo(m_entryPath).isFile())
        return false;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(m_entryPath);
    if (!entry)
        return false;
    // The desktop's settings switch an entry off in place with either key.
    if (entry->value(QStringLiteral("Hidden")).value_or(QString()).trimmed() == QLatin1String("true"))
        return false;
    // A missing key reads as an empty string and leaves the entry on; only the exact lower-case
    // word, after trimming, switches it off.
    if (entry->value(QStringLiteral("X-GNOME-Autostart-enabled")).value_or(QString()).trimmed()
        == QLatin1String("false"))
        return false;
    return true;
}

Autostart::Result Autostart::enable(const QString &application) const
{
    const std::optional<QString> exec = DesktopEntry::execValue({application, QStringLiteral("--autostart")});
    if (!exec)
        return {false, QStringLiteral("The path of Imlet, %1, can't be written into a desktop entry.").arg(application)};
    // Starting from an empty entry drops whatever an older file held, so a Hidden=true left there
    // can't keep the new one off.
    DesktopEntry entry;
    entry.setValue(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(QStringLiteral("Name"), QStringLiteral("Imlet"));
    entry.setValue(QStringLiteral("Exec"), *exec);
    entry.setValue(QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (QFileInfo::exists(folder))
            return {false, QStringLiteral("%1 is not a folder.").arg(folder)};
        if (const auto made = AtomicFile::makePrivateFolder(folder); !made)
            return {false, made.error};
    }
    const AtomicFile::Result written = AtomicFile::write(m_entryPath, entry.toBytes(), 0644);
    return {written.ok, written.error};
}

Autostart::Result Autostart::disable() const
{
    // Where the path is a symbolic link, this removes the link and leaves its target, whereas
    // enable writes through to the target.
    if (::unlink(QFile::encodeName(m_entryPath).constData()) == 0 || errno == ENOENT)
        return {true, {}};
    return {false, QString::fromLocal8Bit(std::strerror(errno))};
}
