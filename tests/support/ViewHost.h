#pragma once

class QObject;
class QQmlComponent;
class RegistryStore;

// Creates the component's object, handing `store` to it when it declares a
// store property: the views take the store as a required property. A view
// that declares the main window's state (a ContentViewState named "state")
// gets one over the same store, owned by the view; a sheet that takes a
// conflict gets none, and shows nothing.
QObject *createWithStore(QQmlComponent &component, RegistryStore *store);
