import QtQuick

// The main download view's place until that view exists: the window's themed backdrop alone.
Item {
    objectName: "mainView"
}
