import QtQuick

// Stands in for the popover's view in tests.
Rectangle {
    implicitWidth: 300
    implicitHeight: 200
    color: "teal"
}
