import QtQuick
import QtQuick.Controls
import Imlet

// The one action of a shared item ("Open" or "Start"), a small capsule;
// nothing without a title.
AbstractButton {
    id: action

    property string title

    visible: title.length > 0
    implicitWidth: visible ? contentItem.implicitWidth + 24 : 0
    implicitHeight: visible ? 24 : 0
    focusPolicy: Qt.TabFocus
    Accessible.name: title

    background: Rectangle {
        radius: height / 2
        color: Theme.accent
        opacity: action.pressed ? 0.8 : 1
    }
    contentItem: Text {
        text: action.title
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
