#include "SettingsMigration.h"

#include "Defaults.h"
#include "XdgPaths.h"

#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace {

const QString kMigrated = QStringLiteral("migratedFromLocalID");
const QString kAppearance = QStringLiteral("appearance");
const QString kInBackground = QStringLiteral("runningInBackground");

// A former settings file, when there is one that can be read. Only a
// regular file counts: QSettings would wait forever on a FIFO.
std::unique_ptr<QSettings> openFormer(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        return nullptr;
    return settings;
}

void copyFormerDomain(Defaults &defaults)
{
    if (defaults.boolValue(kMigrated).value_or(false))
        return;
    const std::unique_ptr<QSettings> former = openFormer(SettingsMigration::formerDomainPath());
    // Without the file nothing is marked, so a file that turns up later is
    // still moved over.
    if (!former)
        return;
    for (const QString &key : former->allKeys()) {
        // The toolkit's own keys belong to the toolkit of the old identity.
        if (key.startsWith(QLatin1String("NS")) || defaults.contains(key))
            continue;
        defaults.setValue(key, former->value(key));
    }
    defaults.setValue(kMigrated, true);
}

void copyOlderAppearance(Defaults &defaults)
{
    if (defaults.stringValue(kAppearance))
        return;
    const std::unique_ptr<QSettings> older = openFormer(SettingsMigration::olderSuitePath());
    if (!older)
        return;
    const QVariant appearance = older->value(kAppearance);
    if (appearance.typeId() == QMetaType::QString)
        defaults.setValue(kAppearance, appearance.toString());
}

void chooseFirstAppearance(Defaults &defaults)
{
    if (defaults.stringValue(kAppearance))
        return;
    // The background flag is written at every launch, so its presence marks
    // an installation that has run before, which keeps following the desktop.
    defaults.setValue(kAppearance, defaults.contains(kInBackground) ? QStringLiteral("system") : QStringLiteral("dark"));
}

}

namespace SettingsMigration {

QString formerDomainPath()
{
    return XdgPaths::configHome() + QStringLiteral("/local.imlet.dashboard.conf");
}

QString olderSuitePath()
{
    return XdgPaths::configHome() + QStringLiteral("/local.tillerbook.dashboard.conf");
}

void run(Defaults &defaults)
{
    copyFormerDomain(defaults);
    copyOlderAppearance(defaults);
    chooseFirstAppearance(defaults);
}

}
