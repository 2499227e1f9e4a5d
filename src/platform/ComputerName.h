#pragma once

#include <QString>

// The names the desktop knows the user and this computer by, for the profile
// others see before the user writes their own.
namespace ComputerName {

// The full name of the user's account (the first field of its comment), else
// the login name.
QString fullUserName();

// The computer's chosen "pretty" name, else its static host name (both from
// systemd's hostname service), else the kernel's host name; empty when none
// is known.
QString computerName();

}
