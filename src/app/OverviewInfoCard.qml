import QtQuick
import QtQuick.Layouts
import Imlet

// Where an imlet lives: its project folder, what it launches and the AI
// session it came from, each with its copy and reveal buttons.
Item {
    id: card

    required property ProjectPageModel page

    implicitHeight: column.implicitHeight + 36
    Layout.fillWidth: true

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.quaternaryFill
        opacity: 0.38
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 18
        spacing: 13

        Text {
            text: "Location"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Repeater {
            model: card.page?.infoFields ?? []

            delegate: InfoField {
                required property var modelData
                objectName: "overviewInfoField"
                icon: modelData.icon
                title: modelData.title
                value: modelData.value
                copies: modelData.copies
                reveals: modelData.reveals
                plainValue: modelData.plainValue
                Layout.fillWidth: true
            }
        }
    }
}
