#pragma once

#include "ManagedRun.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"

#include <QQmlEngine>
#include <QUndoStack>

// The types of the lower layers that views name. Those layers know nothing of
// QML; their types are declared to it here.

struct RegistryStoreForeign {
    Q_GADGET
    QML_FOREIGN(RegistryStore)
    QML_NAMED_ELEMENT(RegistryStore)
    QML_UNCREATABLE("The registry store is made by the application.")
};

struct SharingCenterForeign {
    Q_GADGET
    QML_FOREIGN(SharingCenter)
    QML_NAMED_ELEMENT(SharingCenter)
    QML_UNCREATABLE("The sharing center is made by the application.")
};

struct ManagedRunForeign {
    Q_GADGET
    QML_FOREIGN(ManagedRun)
    QML_NAMED_ELEMENT(ManagedRun)
    QML_UNCREATABLE("Runs are started by the registry store.")
};

// The one pause of the process, so every banner shows the same state.
struct SharingPauseForeign {
    Q_GADGET
    QML_FOREIGN(SharingPause)
    QML_NAMED_ELEMENT(SharingPause)
    QML_SINGLETON

public:
    static SharingPause *create(QQmlEngine *, QJSEngine *)
    {
        SharingPause *pause = &SharingPause::shared();
        QJSEngine::setObjectOwnership(pause, QJSEngine::CppOwnership);
        return pause;
    }
};

struct UndoStackForeign {
    Q_GADGET
    QML_FOREIGN(QUndoStack)
    QML_NAMED_ELEMENT(UndoStack)
    QML_UNCREATABLE("The window keeps its undo history.")
};
