import QtQuick
import QtQuick.Controls
import Imlet

// Opens the settings window, always on its General page.
AbstractButton {
    id: button

    implicitWidth: 24
    implicitHeight: 24
    hoverEnabled: true
    // A click leaves the keyboard focus where it was, in the search field say.
    focusPolicy: Qt.TabFocus

    Accessible.name: "Settings"
    ToolTip.text: "Settings (Ctrl+,)"
    ToolTip.visible: hovered
    ToolTip.delay: 600

    contentItem: Text {
        text: Symbols.glyph("gearshape")
        font.family: Symbols.fontFamily
        font.pixelSize: 16
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        opacity: button.down ? 0.6 : 1
    }

    onClicked: App.showSettings("general")
}
