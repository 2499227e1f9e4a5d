import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The settings' "Updates" section: the two automatic switches and "Check
// Now" in a build that has a feed; otherwise only the version and why there
// is nothing to check.
ColumnLayout {
    id: section
    objectName: "updatesSection"
    spacing: Theme.spaceSm

    GroupBox {
        title: "Updates"
        Layout.fillWidth: true
        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.spaceSm
            Switch {
                objectName: "automaticChecksSwitch"
                visible: Updates.configured
                text: "Check for updates automatically"
                checked: Updates.configured && Updates.automaticallyChecks
                onToggled: Updates.automaticallyChecks = checked
            }
            Switch {
                objectName: "automaticDownloadsSwitch"
                visible: Updates.configured
                text: "Download and install updates automatically"
                enabled: Updates.configured && Updates.automaticallyChecks
                checked: Updates.configured && Updates.automaticallyDownloads
                onToggled: Updates.automaticallyDownloads = checked
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "versionLabel"
                    text: Updates.versionLabel
                    color: Theme.text
                    Layout.fillWidth: true
                }
                SecondaryButtonStyle {
                    objectName: "checkNowButton"
                    visible: Updates.configured
                    text: "Check Now"
                    onClicked: Updates.checkNow()
                }
                Label {
                    objectName: "notSetUpLabel"
                    visible: !Updates.configured
                    text: "Updates aren't set up in this build"
                    color: Theme.secondaryText
                }
            }
        }
    }

    Label {
        objectName: "updatesFooter"
        text: Updates.footer
        font.pixelSize: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
