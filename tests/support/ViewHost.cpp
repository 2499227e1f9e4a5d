#include "ViewHost.h"

#include "ContentViewState.h"
#include "RegistryStore.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

QObject *createWithStore(QQmlComponent &component, RegistryStore *store)
{
    QObject *object = component.beginCreate(component.engine()->rootContext());
    if (!object)
        return nullptr;
    QVariantMap properties;
    if (object->metaObject()->indexOfProperty("store") >= 0)
        properties.insert(QStringLiteral("store"), QVariant::fromValue(store));
    // The main window's views also take its state.
    if (object->metaObject()->indexOfProperty("state") >= 0) {
        auto *state = new ContentViewState(object);
        state->setStore(store);
        properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    }
    if (object->metaObject()->indexOfProperty("kind") >= 0)
        properties.insert(QStringLiteral("kind"), QString());
    // A sheet about one of the store's items takes it as well; with none
    // given it shows nothing.
    if (object->metaObject()->indexOfProperty("conflict") >= 0)
        properties.insert(QStringLiteral("conflict"), QVariant());
    if (!properties.isEmpty())
        component.setInitialProperties(object, properties);
    component.completeCreate();
    return object;
}
