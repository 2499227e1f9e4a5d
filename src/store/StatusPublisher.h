#pragma once

#include "CLIOutcome.h"

#include <QString>
#include <QUuid>

class RegistryStore;

// What the command-line helper sees of the store and what it asks of it:
// the status file ("Status.json") with every run and outside copy, and the
// commands that arrive over the bridge, carried out through the store.
class StatusPublisher
{
public:
    explicit StatusPublisher(RegistryStore &store);

    QString statusFilePath() const;
    void writeStatusFile() const;
    void removeStatusFile() const;

    // Carries the command out and says what became of it.
    CLIOutcome handleCLICommand(const QString &word, const QUuid &id);

private:
    RegistryStore &m_store;
};
