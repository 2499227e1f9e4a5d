import QtQuick
import QtQuick.Layouts
import Imlet

// The imlet page's row of actions at one compactness level (0 shows every
// title, 3 the fewest). Placeholder until the bars are built.
RowLayout {
    id: bar

    property ProjectDetailState pageState
    property RegistryStore store
    property int level: 0
    // The most compact form, wrapped over several rows.
    property bool wraps: false

    // What only the page can do.
    signal launchRequested()
    signal openURLRequested(url address)
    signal revealRequested()
    signal revealLogRequested()
    signal shortcutRequested()
    signal editRequested()
    signal editFieldRequested(string field)
    signal deleteRequested()
    signal shareRequested()

    spacing: 8

    SecondaryButtonStyle {
        text: bar.pageState ? bar.pageState.primaryActionTitle : ""
        onClicked: bar.launchRequested()
    }
    SecondaryButtonStyle {
        text: "Edit Imlet…"
        onClicked: bar.editRequested()
    }
}
