#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class Defaults;
class RegistryStore;
class SystemTray;

// Imlet's icon in the system tray: there while the user wants it
// ("showMenuBarIcon", true unless set) or while Imlet runs in the background
// ("runningInBackground"), since then it is the only way back. The icon
// carries the number of running imlets as a badge, the tooltip says it in
// words, and the context menu opens the panel or the main window or quits.
// The application acts on the requests it signals.
class TrayController : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool showMenuBarIcon READ showMenuBarIcon WRITE setShowMenuBarIcon NOTIFY showMenuBarIconChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY runningCountChanged)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY runningCountChanged)

public:
    // Neither is owned; both outlive the controller.
    TrayController(RegistryStore *store, SystemTray *tray, Defaults &defaults, QObject *parent = nullptr);

    // Gives the tray its menu, icon and tooltip and shows it when it is to
    // be shown; from then on follows the settings, the runs and the theme.
    // Later calls do nothing.
    void start();

    // Whether the desktop has a tray; without one the icon is never seen,
    // and nothing may rely on it being the way back to Imlet.
    bool available() const;
    bool shown() const;
    bool showMenuBarIcon() const;
    // Stores the user's wish only; while Imlet runs in the background the
    // icon stays whatever the wish.
    void setShowMenuBarIcon(bool show);
    int runningCount() const;
    // "3 running", or "Imlet" when nothing runs.
    QString toolTip() const;

    // Opens the main window, on the imlet with `id` when one is given: it
    // becomes the selection and the window is asked to show its page.
    void open(const std::optional<QUuid> &id);
    // For QML: an empty text opens the window only.
    Q_INVOKABLE void openProject(const QString &idText);

    static constexpr const char *showPanelKey = "showPanel";
    static constexpr const char *openKey = "open";
    static constexpr const char *quitKey = "quit";

signals:
    void shownChanged();
    void showMenuBarIconChanged();
    void runningCountChanged();
    // The user clicked the icon or chose "Show Panel".
    void showPanelRequested();
    // The application should show its main window and bring it to the front.
    void openRequested();
    void quitRequested();

private:
    void followShown();
    void followRuns();
    void drawIcon();
    void menuItemTriggered(const QString &key);

    RegistryStore *m_store;
    SystemTray *m_tray;
    Defaults &m_defaults;
    bool m_started = false;
    std::optional<bool> m_shown;
    int m_runningCount = 0;
};
