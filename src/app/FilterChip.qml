import QtQuick
import QtQuick.Controls
import Imlet

// One filter above the gallery: a capsule with its title and count, and the
// live dot for the running filter; filled when selected, outlined faintly
// when not.
AbstractButton {
    id: chip
    objectName: "filterChip"

    property string title
    property int count
    property bool selected
    property bool showsLiveDot

    implicitHeight: 28
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    focusPolicy: Qt.NoFocus
    Accessible.name: chip.title + " " + chip.count
    Accessible.role: Accessible.RadioButton
    Accessible.checked: chip.selected

    readonly property color ink: chip.selected ? Theme.text : Theme.secondaryText

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Theme.quaternaryFill : "transparent"
        border.width: 0.5
        border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, chip.selected ? 0 : 0.1)
    }
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0

    contentItem: Row {
        objectName: "filterChipLine"
        spacing: 6

        StatusDot {
            objectName: "filterChipDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.showsLiveDot
            runState: 2
        }
        Text {
            objectName: "filterChipTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: chip.ink
        }
        Text {
            objectName: "filterChipCount"
            anchors.verticalCenter: parent.verticalCenter
            text: String(chip.count)
            font.pixelSize: 12
            font.weight: Font.Medium
            color: chip.selected ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.55)
                                 : Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g,
                                           Theme.secondaryText.b, 0.7 * Theme.secondaryText.a)
        }
    }
}
