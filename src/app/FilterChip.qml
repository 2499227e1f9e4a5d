import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: one filter above the gallery.
Button {
    property string title
    property int count
    property bool selected
    property bool showsLiveDot

    text: title + " " + count
    checked: selected
}
