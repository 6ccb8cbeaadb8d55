#pragma once

#include <QString>

// The POSIX shell script that replaces the installed folder after the program has quit. Run as
// `/bin/sh install.sh <old pid>`: it waits for the old process, copies the staged folder beside the
// installed one, checks the copy's digests, exchanges the two folders in one step (keeping the old one
// as a hidden backup), starts the new program and confirms that it runs; every failure after the wait
// puts the old folder back and starts it again. Its output goes to install.log in the work folder.
namespace VideoInstallScript {

struct Inputs
{
    QString source;            // the verified folder in the work folder's "stage"
    QString app;               // the installed folder, directly in the install root
    QString workFolder;        // the attempt's work folder; its name is the attempt's UUID
    QString executable;        // the new program's file name in Contents/bin
    QString runningExecutable; // the installed (old) program's file name in Contents/bin
};

// Every path is written inside apostrophes, each apostrophe in it as '\''.
QString shellQuoted(const QString &text);

QString stagedPath(const Inputs &inputs); // <root>/.Tavrin-update-<UUID>.app
QString backupPath(const Inputs &inputs); // <root>/.Tavrin Video Downloader.previous-<UUID>.app
QString logPath(const Inputs &inputs);    // <work folder>/install.log

QString makeInstallScript(const Inputs &inputs);

} // namespace VideoInstallScript
