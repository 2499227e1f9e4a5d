import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The Overview tab of an imlet's page, for now the least it needs: what the
// imlet is, where it lives, and the actions to start, stop or open it, edit
// it and remove it. It scrolls as one column.
ScrollView {
    id: overview

    property string summary
    property string projectPath
    property string branch
    property string launchTitle
    property string launchSymbol

    signal launchRequested
    signal editRequested
    signal removeRequested

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    ColumnLayout {
        width: overview.availableWidth
        spacing: Theme.spaceMd

        Item {
            implicitHeight: 6
        }
        Label {
            objectName: "projectDetailSummary"
            text: overview.summary
            textFormat: Text.PlainText
            visible: text.length > 0
            wrapMode: Text.Wrap
            color: Theme.text
            Layout.fillWidth: true
            Layout.leftMargin: 36
            Layout.rightMargin: 36
        }
        RowLayout {
            spacing: Theme.spaceSm
            Layout.fillWidth: true
            Layout.leftMargin: 36
            Layout.rightMargin: 36
            visible: path.text.length > 0

            Label {
                id: path
                objectName: "projectDetailPath"
                text: overview.projectPath
                textFormat: Text.PlainText
                font: Theme.mono
                color: Theme.secondaryText
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
            }
            Label {
                objectName: "projectDetailBranch"
                visible: overview.branch.length > 0
                text: overview.branch
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
                leftPadding: 6
                rightPadding: 6
                topPadding: 2
                bottomPadding: 2
                background: Rectangle {
                    radius: 5
                    color: Theme.quaternaryFill
                }
            }
        }
        RowLayout {
            spacing: Theme.spaceSm
            Layout.leftMargin: 36
            Layout.rightMargin: 36
            Layout.topMargin: Theme.spaceXs

            PrimaryButtonStyle {
                objectName: "imletPageLaunch"
                text: overview.launchTitle
                symbol: overview.launchSymbol
                onClicked: overview.launchRequested()
            }
            SecondaryButtonStyle {
                objectName: "imletPageEdit"
                text: "Edit Imlet…"
                onClicked: overview.editRequested()
            }
            SecondaryButtonStyle {
                objectName: "imletPageRemove"
                text: "Remove…"
                onClicked: overview.removeRequested()
            }
        }
        Item {
            implicitHeight: 24
        }
    }
}
