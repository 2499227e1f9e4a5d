#pragma once

#include <QString>

class Defaults;

// Moves the settings of Imlet's former identities into its own once, and
// picks the appearance of a first launch. Runs at every launch, before any
// window reads a setting; each step does nothing once its work is done.
//
// The former identities kept their settings in INI files of their own in the
// config folder: "local.imlet.dashboard.conf" and, older,
// "local.tillerbook.dashboard.conf".
namespace SettingsMigration {

QString formerDomainPath(); // <config home>/local.imlet.dashboard.conf
QString olderSuitePath();   // <config home>/local.tillerbook.dashboard.conf

void run(Defaults &defaults);

}
