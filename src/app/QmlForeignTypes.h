#pragma once

#include "ManagedRun.h"
#include "RegistryStore.h"

#include <QQmlEngine>

// The types of the lower layers that views name. Those layers know nothing of
// QML; their types are declared to it here.

struct RegistryStoreForeign {
    Q_GADGET
    QML_FOREIGN(RegistryStore)
    QML_NAMED_ELEMENT(RegistryStore)
    QML_UNCREATABLE("The registry store is made by the application.")
};

struct ManagedRunForeign {
    Q_GADGET
    QML_FOREIGN(ManagedRun)
    QML_NAMED_ELEMENT(ManagedRun)
    QML_UNCREATABLE("Runs are started by the registry store.")
};
