import QtQuick

// Every text the windows show. Plain text always: titles, file names, links and engine or server
// messages come from outside, and a Text in its default format would read them as markup (and fetch
// the images they name). Also a named static text for screen readers, whenever accessibility starts.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
