/*
 * Writes the home folder as a tilde for display and expands a typed tilde for storage.
 */
#include "PathFieldText.h"

#include "PortScanner.h"
#include "XdgPaths.h"

PathFieldText::PathFieldText(QObject *parent)
    : QObject(parent)
{
}

QString PathFieldText::shown(const QString &path)
{
    return PortScanner::withTilde(path, XdgPaths::home());
}

QString PathFieldText::stored(const QString &typed)
{
    return XdgPaths::expandTilde(typed);
}
