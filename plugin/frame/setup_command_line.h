#pragma once
// The setup's own command line as NSIS reads it, for the two switches the
// plug-in follows itself: the setups are built silent (the skinned windows
// replace NSIS's pages), so NSIS's own silent flag is always set and says
// nothing about what the user asked for. Portable: no windows.h.
#include <string>
#include <string_view>

struct SetupCommandLine {
    bool bSilent = false;         // "/S" as a word of its own
    bool bHasInstallDir = false;  // "/D=" given, even with nothing after it
    std::wstring strInstallDir;   // the rest of the line after "/D="
};

// Skips the program name (quoted or not), then reads the words: a word is
// ended by a blank, or by a closing quote when it starts with one. "/S" ends
// at a blank or the end of the line. "/D=" after a blank is the last word and
// takes the rest of the line, blanks included; so is an uninstaller's "_?=".
// Letter case counts: "/s" and "/d=" are other words.
SetupCommandLine ParseSetupCommandLine(std::wstring_view line);
