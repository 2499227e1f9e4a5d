import QtQuick
Item {
    required property RegistryStore store
    required property ContentViewState state
    property bool runningOnly: false
}
