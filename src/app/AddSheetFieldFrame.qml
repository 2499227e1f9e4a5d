import QtQuick
import Imlet

// The frame of the add sheet's text fields, in the look of the window's
// other fields in either appearance.
Rectangle {
    property bool focused

    implicitHeight: 26
    radius: 5
    color: Theme.dark ? Qt.rgba(0, 0, 0, 0.25) : "white"
    border.width: focused ? 2 : 1
    border.color: focused ? Theme.accent : Qt.rgba(0.5, 0.5, 0.5, 0.45)
}
