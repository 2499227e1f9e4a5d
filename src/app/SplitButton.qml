import QtQuick
import QtQuick.Controls
import Imlet

// A main action with a drop-down of related ones beside it, on one shared
// rounded background. The items declared inside it are the drop-down's.
Item {
    id: split

    property string title
    property string systemImage
    property bool iconOnly: false
    property string help
    property bool prominent: false

    default property alias menuContent: dropDown.contentData
    readonly property alias menu: dropDown

    readonly property string mainHelp: ControlText.splitButtonHelp(title, help, iconOnly)

    signal triggered

    implicitWidth: row.implicitWidth
    implicitHeight: 32

    Rectangle {
        objectName: "splitButtonBackground"
        anchors.fill: parent
        radius: 8
        color: split.prominent ? Theme.accent : Theme.quaternaryFill
        opacity: split.prominent ? 1 : 0.55
    }

    Row {
        id: row
        height: parent.height

        AbstractButton {
            id: main
            objectName: "splitButtonMain"

            height: 32
            leftPadding: split.iconOnly ? 11 : 14
            rightPadding: split.iconOnly ? 8 : 10
            topPadding: 0
            bottomPadding: 0
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            font.pixelSize: 12
            font.weight: split.prominent ? Font.DemiBold : Font.Medium
            opacity: down ? 0.7 : 1

            ToolTip.visible: hovered && ToolTip.text.length > 0
            ToolTip.text: split.mainHelp
            Accessible.name: split.title

            contentItem: CompactLabelStyle {
                iconOnly: split.iconOnly
                text: split.title
                symbol: split.systemImage
                font: main.font
                color: split.prominent ? "white" : Theme.text
            }
            background: Item {}

            onClicked: split.triggered()
        }

        Rectangle {
            objectName: "splitButtonDivider"
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 16
            color: split.prominent ? Qt.rgba(1, 1, 1, 0.35)
                                   : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.14)
        }

        AbstractButton {
            id: chevron
            objectName: "splitButtonChevron"

            width: 26
            height: 32
            padding: 0

            ToolTip.visible: hovered
            ToolTip.text: "More choices"
            Accessible.name: split.title + ": more choices"

            contentItem: Text {
                text: Symbols.glyph("chevron.down")
                font.family: Symbols.fontFamily
                font.pixelSize: 14
                font.bold: true
                color: split.prominent ? "white" : Theme.secondaryText
                opacity: chevron.down ? 0.6 : 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Item {}

            onClicked: dropDown.open()
        }
    }

    Menu {
        id: dropDown
        objectName: "splitButtonMenu"
        y: split.height + 2
    }
}
