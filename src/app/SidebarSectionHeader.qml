import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The heading of a section of the sidebar: "Favorites" over the favourites,
// over the others their title with the button of the sort menu, and
// "Shared with me" over the imlets others share with the user.
Item {
    id: header

    // "favorites", "others" or "shared".
    property string section
    property string othersTitle
    property string sortHelp

    // The sort button was clicked; the menu opens below `button`.
    signal sortRequested(Item button)

    implicitHeight: header.section === "others" ? othersHeader.implicitHeight : plainColumn.implicitHeight

    Column {
        id: plainColumn
        visible: header.section !== "others"
        width: parent.width

        SectionLabel {
            objectName: "sectionTitle"
            text: header.section === "shared" ? "Shared with me" : "Favorites"
        }
        // Shared imlets cannot be opened while sharing is paused; the
        // reason is the pause's own words.
        Label {
            objectName: "sharedPausedNote"
            visible: header.section === "shared" && SharingPause.isPaused
            text: "Temporarily unavailable"
            font.pixelSize: 11
            color: Theme.secondaryText
            leftPadding: 10
            rightPadding: 10
            bottomPadding: 4

            HoverHandler {
                id: noteHover
            }
            ToolTip.text: SharingPause.bannerText
            ToolTip.visible: noteHover.hovered
            ToolTip.delay: 600
        }
    }
    RowLayout {
        id: othersHeader
        visible: header.section === "others"
        width: parent.width

        SectionLabel {
            objectName: "othersTitle"
            text: header.othersTitle
            Layout.fillWidth: true
        }
        AbstractButton {
            id: sortButton
            objectName: "sortButton"
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            implicitWidth: 20
            implicitHeight: 16
            Layout.rightMargin: 8
            Layout.topMargin: 5
            Accessible.name: "Sort imlets"
            ToolTip.text: header.sortHelp
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: header.sortRequested(sortButton)

            contentItem: Text {
                text: Symbols.glyph("arrow.up.arrow.down")
                font.family: Symbols.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
