/*
 * Decides on path text and coordinates alone: it builds the default folder, judges a typed path,
 * picks the start folder, splits a path into the folders to create and locates the drop-down
 * button. Nothing here calls the system itself; the folder lookup and the drive letters come in as
 * arguments. The size constants count the terminating NUL, hence the "- 1" in the length tests.
 */
#include "install_path_rules.h"

std::wstring DefaultInstallPathFrom(int nWow64, const std::function<std::wstring(int)>& folder)
{
    // A 32-bit process on 64-bit Windows is shown the 32-bit folder under the
    // plain number already; elsewhere the x86 number may come back empty.
    std::wstring base;
    if (nWow64 == 1) {
        base = folder(CSIDL_PROGRAM_FILES_ID);
    } else {
        base = folder(CSIDL_PROGRAM_FILESX86_ID);
        if (base.empty())
            base = folder(CSIDL_PROGRAM_FILES_ID);
    }
    return BuildDefaultInstallPath(base);
}

// An empty folder gives "\VelkIme\VelkImeWubi", which HasDrivePathForm later refuses, so a failed
// lookup cannot pass as a valid path.
std::wstring BuildDefaultInstallPath(const std::wstring& folder)
{
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    path += L"VelkIme";
    path += L"\\VelkImeWubi";
    if (path.size() > DEFAULT_PATH_SIZE - 1)
        path.resize(DEFAULT_PATH_SIZE - 1);
    return path;
}

// Relative and network paths fail here. The first character is not examined; CheckDriveLetterText
// compares it with the drives present.
bool HasDrivePathForm(const std::wstring& text)
{
    return text.size() >= 3 && text[1] == L':' && text[2] == L'\\';
}

// "nul .txt" is cut to "nul ", trimmed and raised to "NUL", so it counts as a device; "COM10" has
// five characters and does not.
bool IsDeviceName(const std::wstring& component)
{
    // The name before the first dot, without trailing blanks.
    std::wstring base = component.substr(0, component.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

bool NamesDevice(const std::wstring& path)
{
    size_t start = HasDrivePathForm(path) ? 3 : 0;
    // For "C:\a\con" the parts are "a" (3 to 4) and "con" (5 to 8). Empty parts between doubled
    // backslashes are skipped, and after the last part start passes the size, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start && IsDeviceName(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

bool PassesPathRules(const std::wstring& text)
{
    return !text.empty() && text.size() <= INSTALL_PATH_TEXT_SIZE - 1 && HasDrivePathForm(text) && !NamesDevice(text);
}

bool StartFolderFrom(bool bHasDir, const std::wstring& cmdDir, const std::wstring& hostDir, std::wstring& out)
{
    // An empty command-line folder counts as none given. When the answer is false, out is
    // untouched.
    if (bHasDir && !cmdDir.empty()) {
        if (cmdDir.size() > INSTALL_PATH_TEXT_SIZE - 1) return false;
        out = cmdDir;
        return true;
    }
    out = hostDir;
    return true;
}

std::vector<std::wstring> PathChainFolders(const std::wstring& path)
{
    std::wstring full = path;
    if (full.empty() || full.back() != L'\\')
        full += L'\\';
    std::vector<std::wstring> folders;
    // "C:\A\B" yields "C:", "C:\A" and "C:\A\B"; the backslash added above is what brings in the
    // last one.
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == L'\\')
            folders.push_back(full.substr(0, i));
    }
    return folders;
}

std::wstring DriveLettersFromStrings(const wchar_t* buf, size_t n)
{
    std::wstring letters;
    size_t i = 0;
    // The list ends at an empty string: "C:\", NUL, "D:\", NUL, NUL gives "CD". The bound n also
    // stops a list without that end.
    while (i < n && buf[i] != L'\0') {
        letters += buf[i];
        while (i < n && buf[i] != L'\0')
            ++i;
        ++i;  // past the string's NUL
    }
    return letters;
}

// Expects an ASCII letter, whose two cases lie 32 apart: 'c' (99) becomes 'C' (67) and back.
wchar_t FlipLetterCase(wchar_t c)
{
    return c >= L'a' ? static_cast<wchar_t>(c - 32) : static_cast<wchar_t>(c + 32);
}

bool CheckDriveLetterText(std::wstring& text, const std::wstring& letters)
{
    if (text.empty())
        return false;
    // The case is switched only when the letter as typed matches no drive, so a matching text is
    // never altered.
    if (letters.find(text[0]) == std::wstring::npos)
        text[0] = FlipLetterCase(text[0]);
    return letters.find(text[0]) != std::wstring::npos;
}

namespace {
// The folder button at the right end of the drop-down box.
constexpr int32_t DROP_BUTTON_FROM_RIGHT = 25, DROP_BUTTON_RIGHT_GAP = 5, DROP_BUTTON_INSET = 5;
}  // namespace

bool IsInDropDownHitArea(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y)
{
    (void)left;  // the area hangs off the right edge only
    // Window coordinates are 32-bit; in 64 bits the offsets cannot overflow.
    const int64_t r = right, t = top, b = bottom;
    // Left and top edges are inside, right and bottom outside. With right 400, top 100 and bottom
    // 130, x runs from 375 to 394 and y from 105 to 124.
    return x >= r - DROP_BUTTON_FROM_RIGHT && x < r - DROP_BUTTON_RIGHT_GAP && y >= t + DROP_BUTTON_INSET &&
           y < b - DROP_BUTTON_INSET;
}

// The hit area's rectangle measured from the box's own corner. A box of 200 by 30 gives 175, 5,
// 195, 25; sharing the constants keeps both in step.
void DropDownButtonOffsets(int32_t cx, int32_t cy, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    left = cx - DROP_BUTTON_FROM_RIGHT;
    top = DROP_BUTTON_INSET;
    right = cx - DROP_BUTTON_RIGHT_GAP;
    bottom = cy - DROP_BUTTON_INSET;
}
