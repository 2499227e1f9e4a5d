import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One viewer on the activity card: badge, name and computer, and how they
// stand with the imlet. Pressing it opens the person popover.
AbstractButton {
    id: row

    // One of ActivityCardModel.viewers.
    property var viewer: ({})
    // The run state whose dot marks viewing now, from the card's model.
    property int liveState
    readonly property string viewerID: viewer.id ?? ""

    objectName: "viewer-" + viewerID
    padding: 0
    hoverEnabled: true
    Accessible.name: (viewer.name ?? "") + ", " + (viewer.status ?? "")

    background: Item {}
    contentItem: RowLayout {
        spacing: 10

        ActivityCardBadge {
            isPhone: row.viewer.isPhone ?? false
            initial: row.viewer.initial ?? ""
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Text {
                objectName: "viewerName"
                text: row.viewer.name ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.text
                Layout.fillWidth: true
            }
            Text {
                objectName: "viewerDetail"
                visible: text.length > 0
                text: row.viewer.detail ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 10
                color: Theme.tertiaryText
                Layout.fillWidth: true
            }
        }
        RowLayout {
            spacing: 5
            Layout.alignment: Qt.AlignVCenter
            StatusDot {
                visible: row.viewer.viewing ?? false
                runState: row.liveState
                size: 6
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                objectName: "viewerStatus"
                text: row.viewer.status ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
        Text {
            text: Symbols.glyph("chevron.right")
            font.family: Symbols.fontFamily
            font.pixelSize: 12
            color: Theme.tertiaryText
            opacity: row.down ? 0.5 : 1
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
