import QtQuick

// Marks where an address pill sits, for whatever is shown from it. It draws
// nothing; the pill's link goes out as an e-mail draft, which needs no place
// on the screen, so nothing is shown from it yet.
Item {
    objectName: "shareAnchor"
}
