#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

// Imlet's icon in the desktop's system tray, with its tooltip and context
// menu. Code reaches the tray only through this interface, so tests can
// put a fake in its place; the desktop's own lives with the application's
// widgets.
class SystemTray : public QObject
{
    Q_OBJECT

public:
    struct MenuItem {
        QString key;
        QString title;

        bool operator==(const MenuItem &) const = default;
    };
    enum class Activation { click, doubleClick, middleClick };

    using QObject::QObject;

    // Whether the desktop shows a tray at all; GNOME shows none without an
    // extension, and then the icon is never seen.
    virtual bool isAvailable() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // `label` says in words what the picture shows ("3" for the badge of
    // three runs), for whoever cannot see the picture.
    virtual void setIcon(const QIcon &icon, const QString &label) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setMenu(const QList<MenuItem> &items) = 0;
    // Where the icon is on the screen; empty where the desktop does not say.
    virtual QRect geometry() const = 0;

    // For tests of the whole application: with this variable set, the tray
    // is a fake that shows nothing and appends each request to the file it
    // names as one line ("shown", "hidden", "icon 3", "tooltip 3 running",
    // "menu Show Panel|Open Imlet|Quit Imlet").
    static constexpr const char *kTestLogVariable = "IMLET_TEST_TRAY_LOG";

signals:
    void activated(SystemTray::Activation how);
    void menuItemTriggered(const QString &key);
};

// The tray of IMLET_TEST_TRAY_LOG: always available, never on screen. The
// test that holds it can click it and its menu items as a user would.
class LoggingSystemTray final : public SystemTray
{
    Q_OBJECT

public:
    explicit LoggingSystemTray(QString logPath, QObject *parent = nullptr);

    bool isAvailable() const override { return true; }
    void show() override;
    void hide() override;
    void setIcon(const QIcon &icon, const QString &label) override;
    void setToolTip(const QString &text) override;
    void setMenu(const QList<MenuItem> &items) override;
    QRect geometry() const override { return {}; }

    bool isShown() const { return m_shown; }
    const QIcon &icon() const { return m_icon; }
    QString toolTip() const { return m_toolTip; }
    const QList<MenuItem> &menu() const { return m_menu; }

    void click(Activation how = Activation::click);
    // Chooses the menu item with this key; false when the menu has none.
    bool choose(const QString &key);

private:
    void log(const QString &line);

    QString m_logPath;
    bool m_shown = false;
    QIcon m_icon;
    QString m_toolTip;
    QList<MenuItem> m_menu;
};
