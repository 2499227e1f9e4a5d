#pragma once

class QObject;
class QQmlComponent;
class RegistryStore;

// Creates the component's object, handing `store` to it when it declares a
// store property: the views take the store as a required property. A view
// of the main window that takes its state gets one over the store; a sheet
// that takes a conflict gets none, and shows nothing.
QObject *createWithStore(QQmlComponent &component, RegistryStore *store);
