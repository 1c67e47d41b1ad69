#pragma once
// The three skins as the windows rely on them: window sizes and every
// control's kind, place, size, initial state and text. One table for the
// skin file checks, the real windows and the end-to-end clicks.
#include <windows.h>
#include <ostream>
#include <string>
#include <vector>

namespace qxtest {

extern const char INSTALLER_SKIN[];    // "InputSettingInst.xml"
extern const char UNINSTALLER_SKIN[];  // "InputSettingUninst.xml"
extern const char MESSAGE_BOX_SKIN[];  // "ComboxInputSettingInst.xml"

struct SkinWindowSize {
    const char* skin;
    int cx, cy;
    int captionBottom;  // the drag band's lower edge
};
extern const SkinWindowSize SKIN_WINDOWS[3];

struct SkinControl {
    const char* skin;
    const char* key;    // skin name, or "=" and the text of an unnamed control; "page/" limits the search
    const char* kind;
    int left, top, cx, cy;
    bool visible;
    int selected;       // -1: not an option
    const char* text;   // UTF-8; nullptr: none
};
const std::vector<SkinControl>& SkinControls();
inline void PrintTo(const SkinControl& c, std::ostream* os) { *os << c.skin << ":" << c.key; }

// The row of a named control; fails the test (and answers an empty row) when
// the table has none.
const SkinControl& SkinControlOf(const char* skin, const char* key);
// Where a click on the control lands: its centre, in window coordinates.
POINT CentreOf(const char* skin, const char* key);

std::wstring FromUtf8(const char* text);

}  // namespace qxtest
