import QtQuick
import QtQuick.Controls
import Imlet

// The frame of the activity card's popovers: lifted a little off the
// window, kept inside it, closed by Escape or a click outside.
Popup {
    id: popup

    readonly property color fill: Theme.dark ? Qt.lighter(Theme.windowBackground, 1.25)
                                             : Qt.lighter(Theme.windowBackground, 1.06)

    padding: 16
    margins: 8
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // A popup does not take the palette of the window it opens over.
    palette.window: Theme.paletteColor(Theme.dark, "window")
    palette.windowText: Theme.paletteColor(Theme.dark, "windowText")
    palette.base: Theme.paletteColor(Theme.dark, "base")
    palette.text: Theme.paletteColor(Theme.dark, "text")
    palette.button: Theme.paletteColor(Theme.dark, "button")
    palette.buttonText: Theme.paletteColor(Theme.dark, "buttonText")

    background: Rectangle {
        color: popup.fill
        radius: 10
        border.color: Theme.quaternaryFill
    }
}
