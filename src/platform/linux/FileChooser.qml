import QtQuick
import QtQuick.Dialogs

// The file chooser where no desktop portal runs: Qt Quick's own dialog, drawn inside a window of its
// own that closes with it. `finished` carries the chosen items, none when the person cancelled.
Window {
    id: host

    required property string prompt
    required property var filters
    required property bool folders
    required property bool multiple
    required property url folder
    property bool done: false

    signal finished(var urls)

    // Opens the dialog; false when it could not load (a missing module), which the caller takes as
    // a cancel.
    function ask(): bool {
        const dialog = folders ? folderDialog : fileDialog;
        dialog.open();
        return dialog.visible;
    }

    function finish(urls) {
        if (done)
            return;
        done = true;
        finished(urls);
    }

    title: prompt
    width: 760
    height: 520
    onClosing: finish([])

    FileDialog {
        id: fileDialog

        objectName: "fileDialog"
        parentWindow: host
        title: host.prompt
        options: FileDialog.DontUseNativeDialog
        fileMode: host.multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        nameFilters: host.filters
        currentFolder: host.folder
        acceptLabel: host.prompt
        onAccepted: host.finish(selectedFiles.length > 0 ? selectedFiles : [selectedFile])
        onRejected: host.finish([])
    }
    FolderDialog {
        id: folderDialog

        objectName: "folderDialog"
        parentWindow: host
        title: host.prompt
        options: FolderDialog.DontUseNativeDialog
        currentFolder: host.folder
        acceptLabel: host.prompt
        onAccepted: host.finish([selectedFolder])
        onRejected: host.finish([])
    }
}
