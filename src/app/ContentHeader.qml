import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The bar above the page: the button that hides and shows the sidebar and,
// while the sidebar is hidden, the picker between the imlet and the gallery.
ToolBar {
    id: bar

    required property ContentViewState state
    property bool sidebarHidden: false

    RowLayout {
        anchors.fill: parent
        spacing: Theme.spaceSm

        ToolButton {
            objectName: "toggleSidebar"
            text: Symbols.glyph("sidebar.left")
            font.family: Symbols.fontFamily
            font.pixelSize: 18
            ToolTip.visible: hovered
            ToolTip.text: bar.sidebarHidden ? "Show Sidebar" : "Hide Sidebar"
            Accessible.name: ToolTip.text
            onClicked: bar.sidebarHidden = !bar.sidebarHidden
        }

        Item {
            Layout.fillWidth: true
        }

        // A segmented picker: the imlet, then the gallery.
        Row {
            objectName: "pagePicker"
            visible: bar.sidebarHidden
            spacing: 0
            ToolTip.visible: pickerHover.hovered
            ToolTip.text: "Switch between this imlet and the Gallery"
            Accessible.name: "Page"
            HoverHandler {
                id: pickerHover
            }
            Button {
                objectName: "pickImlet"
                text: bar.state.pickerTitle
                checkable: true
                checked: bar.state.page === "projects"
                onClicked: bar.state.chooseImletSegment()
            }
            Button {
                objectName: "pickGallery"
                text: "Gallery"
                checkable: true
                checked: bar.state.page !== "projects"
                onClicked: bar.state.page = "gallery"
            }
        }

        Item {
            Layout.fillWidth: true
        }
    }
}
