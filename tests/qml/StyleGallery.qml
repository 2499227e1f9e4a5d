import QtQuick
import QtQuick.Layouts
import Imlet

// Every shared piece of the look side by side, for looking at in light and
// dark. The test hands over the run states and an icon image.
Rectangle {
    id: gallery

    property var states: []
    property string imagePath

    width: 660
    height: 500
    color: Theme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spaceXl
        spacing: Theme.spaceLg

        Text {
            text: "Run states"
            color: Theme.secondaryText
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: Theme.spaceLg
            Repeater {
                model: gallery.states
                RowLayout {
                    id: stateRow
                    required property int modelData
                    spacing: 6
                    StatusDot {
                        id: sample
                        runState: stateRow.modelData
                        size: 8
                    }
                    Text {
                        text: sample.title
                        color: Theme.text
                        font.pixelSize: 12
                    }
                }
            }
        }

        Text {
            text: "Buttons"
            color: Theme.secondaryText
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: Theme.spaceSm
            PrimaryButtonStyle { text: "Start"; symbol: "play.fill" }
            PrimaryButtonStyle { text: "Open"; enabled: false }
            SecondaryButtonStyle { text: "Edit Imlet…" }
            SecondaryButtonStyle { text: "Show in Files"; symbol: "folder" }
            SecondaryButtonStyle { text: "Cancel"; enabled: false }
        }
        NoticeLabelStyle {
            title: "Relinked tally"
            font.pixelSize: 12
            font.weight: Font.Medium
        }

        Text {
            text: "Icons"
            color: Theme.secondaryText
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: Theme.spaceMd
            ProjectIcon { size: 22; cornerRadius: 6; initial: "T"; hue: 0.02 }
            ProjectIcon { size: 30; cornerRadius: 8; initial: "N"; hue: 0.33 }
            ProjectIcon { size: 54; cornerRadius: 14; initial: "Ö"; hue: 0.61 }
            ProjectIcon { size: 80; cornerRadius: 18; initial: "?"; hue: 0.97 }
            ProjectIcon { size: 80; cornerRadius: 18; initial: "P"; iconPath: gallery.imagePath }
            ImletMark { size: 92 }
            ImletMark { size: 46 }
            ImletMark { size: 24 }
        }
        Item { Layout.fillHeight: true }
    }
}
