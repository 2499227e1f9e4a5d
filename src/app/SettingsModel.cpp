#include "SettingsModel.h"

#include "Appearance.h"
#include "CommandBus.h"
#include "Defaults.h"
#include "QuitBehavior.h"

#include <QVariantMap>

namespace {

const QStringList &tabTags()
{
    static const QStringList tags{QStringLiteral("general"), QStringLiteral("profile"), QStringLiteral("shortcuts"),
                                  QStringLiteral("safety")};
    return tags;
}

} // namespace

SettingsModel::SettingsModel(QObject *parent)
    : QObject(parent)
{
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == tabKey)
            emit tabChanged();
        else if (key == QuitBehaviors::defaultsKey || key == QuitBehaviors::legacyKey)
            emit quitBehaviorChanged();
        else if (key == appearanceKey)
            emit appearanceChanged();
        else if (key == showMenuBarIconKey)
            emit showMenuBarIconChanged();
        else if (key == keepAwakeKey)
            emit keepAwakeWhileRunningChanged();
    });
    // Another part of the application picks the page by its tag; a command
    // without a text picks nothing.
    connect(&CommandBus::shared(), &CommandBus::showSettingsTab, this, [this](const QVariant &object) {
        if (const std::optional<QString> tag = CommandBus::textObject(object))
            setTab(*tag);
    });
}

QString SettingsModel::tab() const
{
    // A tag the window does not have shows the first page.
    const QString stored = Defaults::shared().stringValue(QString(tabKey)).value_or(QString());
    return tabTags().contains(stored) ? stored : tabTags().first();
}

void SettingsModel::setTab(const QString &tab)
{
    Defaults::shared().setValue(QString(tabKey), tab);
}

int SettingsModel::tabIndex() const
{
    return int(tabTags().indexOf(tab()));
}

int SettingsModel::quitBehaviorIndex() const
{
    return int(QuitBehaviors::allCases().indexOf(QuitBehaviors::current()));
}

QVariantList SettingsModel::tabs()
{
    const QStringList titles{QStringLiteral("General"), QStringLiteral("Profile"), QStringLiteral("Shortcuts"),
                             QStringLiteral("Safety Copies")};
    const QStringList symbols{QStringLiteral("gearshape"), QStringLiteral("person.crop.circle"),
                              QStringLiteral("command"), QStringLiteral("clock.arrow.circlepath")};
    QVariantList result;
    for (qsizetype i = 0; i < tabTags().size(); ++i) {
        result << QVariantMap{{QStringLiteral("tag"), tabTags()[i]},
                              {QStringLiteral("title"), titles[i]},
                              {QStringLiteral("symbol"), symbols[i]}};
    }
    return result;
}

QVariantList SettingsModel::quitBehaviors()
{
    QVariantList result;
    for (QuitBehavior behavior : QuitBehaviors::allCases()) {
        result << QVariantMap{{QStringLiteral("value"), QuitBehaviors::rawValue(behavior)},
                              {QStringLiteral("title"), QuitBehaviors::title(behavior)}};
    }
    return result;
}

QString SettingsModel::quitBehavior() const
{
    return QuitBehaviors::rawValue(QuitBehaviors::current());
}

void SettingsModel::setQuitBehavior(const QString &value)
{
    if (QuitBehaviors::fromRawValue(value))
        Defaults::shared().setValue(QString(QuitBehaviors::defaultsKey), value);
}

QVariantList SettingsModel::appearances()
{
    QVariantList result;
    for (Appearance appearance : allAppearances) {
        result << QVariantMap{{QStringLiteral("value"), rawValue(appearance)},
                              {QStringLiteral("title"), title(appearance)}};
    }
    return result;
}

int SettingsModel::appearanceIndex() const
{
    const std::optional<Appearance> stored =
        appearanceFromRaw(Defaults::shared().stringValue(QString(appearanceKey)).value_or(QString()));
    if (!stored)
        return -1;
    return int(std::find(allAppearances.begin(), allAppearances.end(), *stored) - allAppearances.begin());
}

void SettingsModel::setAppearance(const QString &value)
{
    if (appearanceFromRaw(value))
        Defaults::shared().setValue(QString(appearanceKey), value);
}

bool SettingsModel::showMenuBarIcon() const
{
    return Defaults::shared().boolValue(QString(showMenuBarIconKey)).value_or(true);
}

void SettingsModel::setShowMenuBarIcon(bool show)
{
    Defaults::shared().setValue(QString(showMenuBarIconKey), show);
}

bool SettingsModel::keepAwakeWhileRunning() const
{
    return Defaults::shared().boolValue(QString(keepAwakeKey)).value_or(true);
}

void SettingsModel::setKeepAwakeWhileRunning(bool keepAwake)
{
    Defaults::shared().setValue(QString(keepAwakeKey), keepAwake);
}
