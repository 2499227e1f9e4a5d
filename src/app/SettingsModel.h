#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// What the settings window shows and changes. Every value lives in the
// settings file and is read from it anew, so a change made anywhere (another
// window, the tray, a quit alert's "Remember my choice") shows at once.
class SettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The page shown: "general", "profile", "shortcuts" or "safety".
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QVariantList quitBehaviors READ quitBehaviors CONSTANT)
    Q_PROPERTY(QString quitBehavior READ quitBehavior WRITE setQuitBehavior NOTIFY quitBehaviorChanged)
    Q_PROPERTY(int quitBehaviorIndex READ quitBehaviorIndex NOTIFY quitBehaviorChanged)
    Q_PROPERTY(QVariantList appearances READ appearances CONSTANT)
    Q_PROPERTY(int appearanceIndex READ appearanceIndex NOTIFY appearanceChanged)
    Q_PROPERTY(bool showMenuBarIcon READ showMenuBarIcon WRITE setShowMenuBarIcon NOTIFY showMenuBarIconChanged)
    Q_PROPERTY(bool keepAwakeWhileRunning READ keepAwakeWhileRunning WRITE setKeepAwakeWhileRunning NOTIFY
                   keepAwakeWhileRunningChanged)

public:
    static constexpr QLatin1StringView tabKey{"settingsTab"};
    static constexpr QLatin1StringView showMenuBarIconKey{"showMenuBarIcon"};
    static constexpr QLatin1StringView keepAwakeKey{"keepAwakeWhileRunning"};
    static constexpr QLatin1StringView appearanceKey{"appearance"};

    explicit SettingsModel(QObject *parent = nullptr);

    QString tab() const;
    void setTab(const QString &tab);
    // Where the page and the choice stand in their lists.
    int tabIndex() const;
    int quitBehaviorIndex() const;
    // Each page as {tag, title, symbol}, in the order of the tabs.
    static QVariantList tabs();
    // Each choice as {value, title}.
    static QVariantList quitBehaviors();
    QString quitBehavior() const;
    void setQuitBehavior(const QString &value);
    static QVariantList appearances();
    // Where the stored appearance stands among them; -1 for a text that is
    // none of them.
    int appearanceIndex() const;
    Q_INVOKABLE void setAppearance(const QString &value);
    bool showMenuBarIcon() const;
    void setShowMenuBarIcon(bool show);
    bool keepAwakeWhileRunning() const;
    void setKeepAwakeWhileRunning(bool keepAwake);

signals:
    void tabChanged();
    void quitBehaviorChanged();
    void appearanceChanged();
    void showMenuBarIconChanged();
    void keepAwakeWhileRunningChanged();
};
