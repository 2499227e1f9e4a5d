#include "SessionEndWatch.h"

#include "GnomeSessionClient.h"
#include "LogindShutdownDelay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

SessionEndWatch::SessionEndWatch(QObject *parent)
    : SessionEndWatch(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent)
{
}

SessionEndWatch::SessionEndWatch(const QDBusConnection &sessionBus, const QDBusConnection &systemBus,
                                 QObject *parent)
    : QObject(parent)
    , m_gnome(new GnomeSessionClient(sessionBus, this))
    , m_logind(new LogindShutdownDelay(systemBus, this))
{
    connect(m_gnome, &GnomeSessionClient::sessionEnding, this, &SessionEndWatch::end);
    connect(m_logind, &LogindShutdownDelay::shutdownStarting, this, &SessionEndWatch::end);
}

SessionEndWatch::~SessionEndWatch() = default;

void SessionEndWatch::start()
{
    m_gnome->start();
    m_logind->start();
    // Qt tells the session manager that Imlet is ready as soon as the
    // request returns, and the session may end right after: the application
    // hears of it before that.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { end(); },
                Qt::DirectConnection);
}

void SessionEndWatch::letGo()
{
    m_gnome->letGo();
    m_logind->letGo();
}

void SessionEndWatch::end()
{
    if (m_ending)
        return;
    m_ending = true;
    emit sessionEnding();
}
