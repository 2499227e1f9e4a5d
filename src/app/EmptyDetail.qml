import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The imlet's page with no imlet chosen.
Item {
    id: empty
    objectName: "detailEmptyState"

    required property RegistryStore store
    required property ContentViewState state

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        ImletMark {
            size: 52
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Choose an imlet"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Everything you’ve made is one click away."
            font.pixelSize: 13
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
        PrimaryButtonStyle {
            objectName: "emptyAdd"
            text: "Add Imlet"
            onClicked: empty.state.beginAdd()
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
