#pragma once

#include "SystemTray.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The desktop's system tray, through Qt's tray icon: the freedesktop
// StatusNotifierItem where a host listens for one, else the X11 tray.
class DesktopSystemTray final : public SystemTray
{
    Q_OBJECT

public:
    explicit DesktopSystemTray(QObject *parent = nullptr);
    ~DesktopSystemTray() override;

    bool isAvailable() const override;
    void show() override;
    void hide() override;
    void setIcon(const QIcon &icon, const QString &label) override;
    void setToolTip(const QString &text) override;
    void setMenu(const QList<MenuItem> &items) override;
    QRect geometry() const override;

    // The menu as the desktop shows it, for tests.
    QMenu *contextMenu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// The tray the application uses: the logging fake when IMLET_TEST_TRAY_LOG
// is set, else the desktop's.
std::unique_ptr<SystemTray> makeSystemTray();
