#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// The settings window's page. The page is itself a setting, read from the
// settings file anew, so a page chosen anywhere (the shortcuts window, the
// sidebar, another process) shows at once; a click on a tab is stored at
// once. The General page's own choices are GeneralSettingsState's.
class SettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The page shown: "general", "profile", "shortcuts" or "safety".
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    static constexpr QLatin1StringView tabKey{"settingsTab"};

    explicit SettingsModel(QObject *parent = nullptr);

    QString tab() const;
    void setTab(const QString &tab);
    // Where the page stands among the tabs.
    int tabIndex() const;
    // Each page as {tag, title, symbol}, in the order of the tabs.
    static QVariantList tabs();

signals:
    void tabChanged();
};
