#pragma once
// Setups started with /S: the install or uninstall runs without a window, with
// the answers nobody was asked for fixed here.
#include <string>

// The body of ShowInstall with /S: no window; the install function, then the
// post-install function, on a worker thread, waited for. strDir: the folder
// the script gave (/D=, $INSTDIR), the default when empty. False when
// another install holds the slot: then nothing was touched.
bool RunUnattendedInstall(const std::wstring& strProductDir, const std::wstring& strDir);

// The body of ShowUnInstall with /S: no window; the uninstall function on a
// worker thread, waited for. False when another uninstall holds the slot.
bool RunUnattendedUninstall();
