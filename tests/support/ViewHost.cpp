#include "ViewHost.h"

#include "RegistryStore.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

QObject *createWithStore(QQmlComponent &component, RegistryStore *store)
{
    QObject *object = component.beginCreate(component.engine()->rootContext());
    if (!object)
        return nullptr;
    if (object->metaObject()->indexOfProperty("store") >= 0)
        component.setInitialProperties(object, {{QStringLiteral("store"), QVariant::fromValue(store)}});
    component.completeCreate();
    return object;
}
