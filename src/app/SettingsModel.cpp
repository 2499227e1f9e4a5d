/*
 * Keeps the settings window's page as a tag in the shared Defaults, with no copy of its own.
 * setTab() just writes the tag; the store's valueChanged signal then comes back as tabChanged, and
 * tab() and tabIndex() read the stored tag anew. A tag sent over the CommandBus goes through
 * setTab() as well.
 */
#include "SettingsModel.h"

#include "CommandBus.h"
#include "Defaults.h"

#include <QVariantMap>

namespace {

// Position matters: tabs() pairs each tag with the title and symbol at the same index, so a tag
// added here needs an entry in both of those lists too.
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
    // tab() answers with a listed tag in every case, so this is never -1: an unknown stored tag
    // gives 0.
    return int(tabTags().indexOf(tab()));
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
