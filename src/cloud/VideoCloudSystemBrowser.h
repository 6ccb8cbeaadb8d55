#pragma once

#include <QUrl>

// Opens the link in the desktop's default web browser. Qt names the link in a warning when it cannot
// open it; that warning is kept out of the log, because a sign-in link carries the attempt's state.
// Main thread. False when the desktop could not open it.
bool openInSystemBrowser(const QUrl &link);
