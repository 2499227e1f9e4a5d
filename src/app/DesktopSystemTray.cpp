/*
 * Shows the application's tray icon and menu through Qt, and passes clicks on them to listeners as
 * the base class's signals. The icon and menu live as long as this object, while setMenu replaces
 * the menu's entries in place. The factory at the end picks this tray or the logging one.
 */
#include "DesktopSystemTray.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

DesktopSystemTray::DesktopSystemTray(QObject *parent)
    : SystemTray(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>())
{
    // The icon does not take ownership of the menu, so the menu has to outlive it.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger: emit activated(Activation::click); break;
        case QSystemTrayIcon::DoubleClick: emit activated(Activation::doubleClick); break;
        case QSystemTrayIcon::MiddleClick: emit activated(Activation::middleClick); break;
        // The desktop opens the context menu itself.
        case QSystemTrayIcon::Context:
        case QSystemTrayIcon::Unknown: break;
        }
    });
}

DesktopSystemTray::~DesktopSystemTray()
{
    // The icon lets go of its menu first.
    m_icon.reset();
}

bool DesktopSystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void DesktopSystemTray::show()
{
    // On X11 Qt's icon waits for a tray that starts later; elsewhere an
    // icon without a tray shows nowhere and only complains.
    if (isAvailable() || QGuiApplication::platformName() == QLatin1String("xcb"))
        m_icon->show();
}

void DesktopSystemTray::hide()
{
    m_icon->hide();
}

void DesktopSystemTray::setIcon(const QIcon &icon, const QString &label)
{
    Q_UNUSED(label);
    m_icon->setIcon(icon);
}

void DesktopSystemTray::setToolTip(const QString &text)
{
    m_icon->setToolTip(text);
}

void DesktopSystemTray::setMenu(const QList<MenuItem> &items)
{
    // Clearing deletes the actions the menu owns and their connections with them, so an entry of
    // the former list can no longer report its key.
    m_menu->clear();
    for (const MenuItem &item : items) {
        QAction *action = m_menu->addAction(item.title);
        // The key is captured by copy, because the click comes long after `items` may be gone.
        connect(action, &QAction::triggered, this, [this, key = item.key] { emit menuItemTriggered(key); });
    }
}

QRect DesktopSystemTray::geometry() const
{
    return m_icon->geometry();
}

std::unique_ptr<SystemTray> makeSystemTray()
{
    const QString log = qEnvironmentVariable(SystemTray::kTestLogVariable);
    // A variable set to an empty text counts as not set.
    if (!log.isEmpty())
        return std::make_unique<LoggingSystemTray>(log);
    return std::make_unique<DesktopSystemTray>();
}
