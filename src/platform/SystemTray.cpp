/*
 * Stands in for the desktop's tray: each request is kept in a member for the getters to report and
 * passed to log as one line. In the other direction, click and choose emit the signals that a
 * user's action would cause.
 */
#include "SystemTray.h"

#include "TestLog.h"

#include <QStringList>

LoggingSystemTray::LoggingSystemTray(QString logPath, QObject *parent)
    : SystemTray(parent)
    , m_logPath(std::move(logPath))
{
}

void LoggingSystemTray::show()
{
    m_shown = true;
    log(QStringLiteral("shown"));
}

void LoggingSystemTray::hide()
{
    m_shown = false;
    log(QStringLiteral("hidden"));
}

void LoggingSystemTray::setIcon(const QIcon &icon, const QString &label)
{
    m_icon = icon;
    log(QStringLiteral("icon ") + label);
}

void LoggingSystemTray::setToolTip(const QString &text)
{
    m_toolTip = text;
    log(QStringLiteral("tooltip ") + text);
}

void LoggingSystemTray::setMenu(const QList<MenuItem> &items)
{
    m_menu = items;
    QStringList titles;
    for (const MenuItem &item : items)
        titles << item.title;
    log(QStringLiteral("menu ") + titles.join(QLatin1Char('|')));
}

void LoggingSystemTray::click(Activation how)
{
    emit activated(how);
}

bool LoggingSystemTray::choose(const QString &key)
{
    for (const MenuItem &item : m_menu) {
        // The loop is left right after the emit, since a connected slot may call setMenu and
        // replace the list being walked.
        if (item.key == key) {
            emit menuItemTriggered(key);
            return true;
        }
    }
    return false;
}

void LoggingSystemTray::log(const QString &line)
{
    // With an empty path the members still change, but nothing is written.
    if (!m_logPath.isEmpty())
        appendTestLogLine(m_logPath, line);
}
