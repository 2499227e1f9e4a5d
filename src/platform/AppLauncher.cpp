// GIO's headers name struct members "signals", which Qt defines as a word of
// its own; they come first, before any Qt header can define it.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "AppLauncher.h"

#include "TestLog.h"

#include "DesktopOpener.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPointer = std::unique_ptr<GDesktopAppInfo, GObjectUnref>;

// Loads the file the way GIO launches one, which refuses entries whose
// TryExec program is missing and those without anything to run. A hidden
// entry stands for one the user deleted.
AppInfoPointer loadEntry(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    AppInfoPointer info(g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
    if (info && g_desktop_app_info_get_is_hidden(info.get()))
        return nullptr;
    return info;
}

// A desktop id names a file below an applications folder whose "/" were
// turned into "-", so "kde-konsole.desktop" may also be kde/konsole.desktop.
std::optional<QString> placeOf(const QString &folder, const QString &id)
{
    const QString direct = folder + QLatin1Char('/') + id;
    if (QFileInfo::exists(direct))
        return direct;
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0; dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString below = folder + QLatin1Char('/') + id.left(dash);
        if (!QFileInfo(below).isDir())
            continue;
        if (auto found = placeOf(below, id.mid(dash + 1)))
            return found;
    }
    return std::nullopt;
}

class SystemLauncher final : public AppLauncher
{
public:
    bool launchEntry(const QString &entry, const QList<QUrl> &uris, QString *error) override
    {
        const std::optional<QString> file = entry.startsWith(QLatin1Char('/')) ? std::optional<QString>(entry)
                                                                                : entryFile(entry);
        AppInfoPointer info = file ? loadEntry(*file) : nullptr;
        if (!info) {
            if (error)
                *error = QStringLiteral("%1 is not installed.").arg(entry);
            return false;
        }
        GList *list = nullptr;
        for (const QUrl &uri : uris)
            list = g_list_append(list, g_strdup(uri.toString(QUrl::FullyEncoded).toUtf8().constData()));
        GError *failure = nullptr;
        const bool launched = g_app_info_launch_uris(G_APP_INFO(info.get()), list, nullptr, &failure);
        g_list_free_full(list, g_free);
        if (!launched) {
            if (error)
                *error = failure ? QString::fromUtf8(failure->message) : QString();
            g_clear_error(&failure);
        }
        return launched;
    }

    bool startDetached(const QString &program, const QStringList &arguments, const QString &folder,
                       QString *error) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(folder);
        process.setStandardInputFile(QProcess::nullDevice());
        if (process.startDetached())
            return true;
        if (error)
            *error = process.errorString();
        return false;
    }
};

class LoggingLauncher final : public AppLauncher
{
public:
    explicit LoggingLauncher(QString logPath)
        : m_logPath(std::move(logPath))
    {
    }

    bool launchEntry(const QString &entry, const QList<QUrl> &uris, QString *) override
    {
        QStringList line{QStringLiteral("launch"), entry};
        for (const QUrl &uri : uris)
            line << uri.toString(QUrl::FullyEncoded);
        return log(line.join(QLatin1Char(' ')));
    }

    bool startDetached(const QString &program, const QStringList &arguments, const QString &, QString *) override
    {
        return log((QStringList{QStringLiteral("start"), program} + arguments).join(QLatin1Char(' ')));
    }

private:
    bool log(const QString &line) { return appendTestLogLine(m_logPath, line); }

    QString m_logPath;
};

AppLauncher *s_override = nullptr;

}

AppLauncher &AppLauncher::shared()
{
    static SystemLauncher system;
    static const std::unique_ptr<LoggingLauncher> logging =
        qEnvironmentVariableIsEmpty(DesktopOpener::kTestLogVariable)
        ? nullptr
        : std::make_unique<LoggingLauncher>(qEnvironmentVariable(DesktopOpener::kTestLogVariable));
    if (s_override)
        return *s_override;
    return logging ? static_cast<AppLauncher &>(*logging) : system;
}

void AppLauncher::setShared(AppLauncher *launcher)
{
    s_override = launcher;
}

std::optional<QString> AppLauncher::entryFile(const QString &desktopId)
{
    // Ids come from the settings; one that could climb out of the folders
    // is none.
    if (!desktopId.endsWith(QLatin1String(".desktop")) || desktopId.contains(QLatin1Char('/'))
        || desktopId.startsWith(QLatin1Char('.')))
        return std::nullopt;
    // GIO's own lookup by id keeps the folder list it read first for the
    // life of the process; this one reads the environment each time.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        if (const std::optional<QString> found = placeOf(folder, desktopId)) {
            // The first entry of an id hides the later ones, even when it is
            // one that hides the application.
            if (!loadEntry(*found))
                return std::nullopt;
            return found;
        }
    }
    return std::nullopt;
}

std::optional<QString> AppLauncher::entryName(const QString &path)
{
    const AppInfoPointer info = loadEntry(path);
    if (!info)
        return std::nullopt;
    return QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info.get())));
}
