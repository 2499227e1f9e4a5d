import QtQuick
import Imlet

// A link on a card's picture: a browser window with the page's preview, or
// the symbol of a link that has none.
Item {
    id: scene

    required property GalleryItemState itemState

    // The dot's colour; only these three tones show one. A colour for every
    // tone, where the name of one would be a string to collect each time.
    function toneColor(tone: string): color {
        return tone === "live" ? Theme.live : tone === "busy" ? Theme.busy : Theme.failure
    }

    SymbolGlyph {
        id: linkGlyph
        name: scene.itemState.linkSymbol
    }

    BrowserWindow {
        objectName: "stageWindow"
        x: 18
        y: 20 + 14
        width: scene.width - 36
        height: scene.height - 20
        address: scene.itemState.stageAddress
        hasDot: scene.itemState.stageDotTone.length > 0
        dotColor: scene.toneColor(scene.itemState.stageDotTone)
        dimmed: scene.itemState.stageDimmed

        LinkPreviewView {
            objectName: "stageLinkPreview"
            anchors.fill: parent
            visible: scene.itemState.linkSymbol.length === 0
            project: visible ? scene.itemState.previewProject : undefined
            dark: true
        }
        Text {
            objectName: "stageLinkSymbol"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -7
            visible: scene.itemState.linkSymbol.length > 0
            text: linkGlyph.glyph
            font.family: Symbols.fontFamily
            font.pixelSize: 40
            color: Qt.rgba(1, 1, 1, 0.9)
        }
    }
}
