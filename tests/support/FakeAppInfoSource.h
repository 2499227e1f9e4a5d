#pragma once

#include "AppInfoSource.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <functional>

// Stands in for the desktop's list of applications while it exists: answers
// from the tables a test fills, and keeps the content types it was asked
// about. It is asked from worker threads, so every access holds its lock.
class FakeAppInfoSource : public AppInfoSource
{
public:
    FakeAppInfoSource() { AppInfoSource::setShared(this); }
    ~FakeAppInfoSource() override { AppInfoSource::setShared(nullptr); }

    static App app(const QString &id, const QString &name, const QString &icon = {})
    {
        return App{QStringLiteral("/usr/share/applications/") + id, name, icon};
    }

    void setFileType(const QString &path, const QString &type)
    {
        QMutexLocker lock(&m_mutex);
        m_fileTypes[path] = type;
    }
    void setApps(const QString &type, const QList<App> &apps, const std::optional<App> &preferred = std::nullopt)
    {
        QMutexLocker lock(&m_mutex);
        m_apps[type] = apps;
        if (preferred)
            m_defaults[type] = *preferred;
        else
            m_defaults.remove(type);
    }
    // Runs before every answer about `type`, outside the lock: a test holds
    // an answer back with it.
    void setBeforeAnswer(const QString &type, std::function<void()> wait)
    {
        QMutexLocker lock(&m_mutex);
        m_waits[type] = std::move(wait);
    }

    QString contentTypeOfFile(const QString &path) override
    {
        QMutexLocker lock(&m_mutex);
        m_filesAsked << path;
        return m_fileTypes.value(path, QStringLiteral("application/octet-stream"));
    }
    QList<App> appsFor(const QString &contentType) override
    {
        std::function<void()> wait;
        {
            QMutexLocker lock(&m_mutex);
            m_typesAsked << contentType;
            wait = m_waits.value(contentType);
        }
        if (wait)
            wait();
        QMutexLocker lock(&m_mutex);
        return m_apps.value(contentType);
    }
    std::optional<App> defaultFor(const QString &contentType) override
    {
        QMutexLocker lock(&m_mutex);
        if (!m_defaults.contains(contentType))
            return std::nullopt;
        return m_defaults.value(contentType);
    }

    QStringList typesAsked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_typesAsked;
    }
    QStringList filesAsked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_filesAsked;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_fileTypes;
    QHash<QString, QList<App>> m_apps;
    QHash<QString, App> m_defaults;
    QHash<QString, std::function<void()>> m_waits;
    QStringList m_typesAsked;
    QStringList m_filesAsked;
};
