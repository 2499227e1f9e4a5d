#pragma once

#include <QString>
#include <QStringList>

// The desktop's package installer, which asks the user itself (it shows the
// packages and asks for the password), so Imlet never runs a package manager
// with raised rights. Code asks for packages only through this interface, so
// tests can put a recording one in its place.
class PackageInstaller
{
public:
    virtual ~PackageInstaller() = default;

    // Asks for `packages` and returns at once, without waiting for the
    // installation. False, with `error` set, when there is no installer to
    // ask.
    virtual bool install(const QStringList &packages, QString *error) = 0;

    // The installer in use: PackageKit's session service, unless a test set
    // another.
    static PackageInstaller &shared();
    // Puts `installer` in place (not owned); nullptr goes back to PackageKit.
    static void setShared(PackageInstaller *installer);
};

// org.freedesktop.PackageKit on the session bus (Modify2.InstallPackageNames),
// as desktop software centres provide it.
class PackageKitInstaller final : public PackageInstaller
{
public:
    bool install(const QStringList &packages, QString *error) override;
};
