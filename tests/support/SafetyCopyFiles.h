#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

// Registries and copies for the safety-copy tests: a registry of imlets with
// these names, and a file's modification time set to a moment.
QByteArray registryOf(const QStringList &names);
void setModified(const QString &path, const QDateTime &when);

// GoogleTest shows a QString as its text.
void PrintTo(const QString &text, std::ostream *out);
