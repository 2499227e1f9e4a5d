import QtQuick
import QtQuick.Window
import Imlet

// The update window. Its height follows the screen it shows while its top
// edge stays where it is: Qt keeps a window's top-left corner when only the
// height changes, and changes of half a point or less are left alone.
Window {
    id: window

    required property UpdateModel model

    title: "Software Update"
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.windowBackground
    width: 460
    height: 200

    function fitHeight() {
        const wanted = content.implicitHeight
        if (wanted > 0 && Math.abs(wanted - height) > 0.5)
            height = wanted
    }

    Component.onCompleted: {
        fitHeight()
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 3
    }

    UpdateView {
        id: content
        model: window.model
        width: window.width
        height: window.height
        // Once the new screen is laid out, not halfway through it.
        onImplicitHeightChanged: fit.restart()
    }

    Timer {
        id: fit
        interval: 0
        onTriggered: window.fitHeight()
    }
}
