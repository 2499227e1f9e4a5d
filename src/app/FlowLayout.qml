import QtQuick

// Children in rows that wrap at the width, the same spacing between items
// and between rows; an item too wide for any row gets one of its own.
Flow {
    spacing: 8
}
