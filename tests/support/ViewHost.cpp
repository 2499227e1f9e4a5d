#include "ViewHost.h"

#include "AddImletSheetState.h"
#include "ContentViewState.h"
#include "GalleryItemState.h"
#include "RegistryStore.h"
#include "UpdateModel.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

namespace {

bool declares(const QObject *object, const char *name, QMetaType type)
{
    const int index = object->metaObject()->indexOfProperty(name);
    return index >= 0 && object->metaObject()->property(index).metaType() == type;
}

} // namespace

QObject *createWithStore(QQmlComponent &component, RegistryStore *store)
{
    QObject *object = component.beginCreate(component.engine()->rootContext());
    if (!object)
        return nullptr;
    QVariantMap initial;
    if (object->metaObject()->indexOfProperty("store") >= 0)
        initial.insert(QStringLiteral("store"), QVariant::fromValue(store));
    // The views of the main window also take the window's state, made here
    // over the same store and kept as long as the view.
    if (declares(object, "state", QMetaType::fromType<ContentViewState *>())) {
        auto *state = new ContentViewState(object);
        state->setStore(store);
        initial.insert(QStringLiteral("state"), QVariant::fromValue(state));
    }
    // The add sheet's parts take the sheet's state.
    if (declares(object, "sheetState", QMetaType::fromType<AddImletSheetState *>())) {
        auto *sheetState = new AddImletSheetState(object);
        sheetState->setStore(store);
        initial.insert(QStringLiteral("sheetState"), QVariant::fromValue(sheetState));
    }
    // The scenes of a card's picture take the card's item state; a blank
    // one shows no imlet.
    if (declares(object, "itemState", QMetaType::fromType<GalleryItemState *>())) {
        auto *itemState = new GalleryItemState(object);
        itemState->setStore(store);
        initial.insert(QStringLiteral("itemState"), QVariant::fromValue(itemState));
    }
    // The update window's views draw a model the driver owns.
    if (declares(object, "model", QMetaType::fromType<UpdateModel *>()))
        initial.insert(QStringLiteral("model"), QVariant::fromValue(new UpdateModel({}, {}, object)));
    if (declares(object, "kind", QMetaType::fromType<QString>()))
        initial.insert(QStringLiteral("kind"), QString());
    // A sheet about one of the store's items takes it as well; with none
    // given it shows nothing.
    if (object->metaObject()->indexOfProperty("conflict") >= 0)
        initial.insert(QStringLiteral("conflict"), QVariant());
    if (!initial.isEmpty())
        component.setInitialProperties(object, initial);
    component.completeCreate();
    return object;
}
