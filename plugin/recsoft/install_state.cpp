// Detectors of products that may already be on the machine. All read-only.
// Registry reads carry no view flag: a 32-bit plug-in sees the 32-bit view.
#include "recsoft.h"
#include <windows.h>
#include <shlwapi.h>
#include <cwchar>
#include <new>
#include <vector>
#include "plugin/frame/frame.h"
#include "base/handle.h"
#include "base/number_text.h"

// The count must match the rows: a row left out would be zero-filled, and the file check would
// then test the bare folder in its place. Each name must fit the row with its terminator.
const wchar_t PICTURE_MANAGER_FILES[PICTURE_MANAGER_FILE_COUNT][PICTURE_MANAGER_NAME_SIZE] = {
    L"Zazeraz.exe",   L"ZazerazView.exe", L"ZazerazUpdate.exe",
    L"zzcore.dll",    L"zzcodec.dll",     L"zzrender.dll",     L"zzthumb.dll",
    L"zzfilter.dll",  L"zzexif.dll",      L"zzshell.dll",      L"zzskin.dll",
    L"zzraw.dll",     L"zzgif.dll",
};

namespace {

const wchar_t UNINSTALL_KEY[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Reads a REG_SZ / REG_EXPAND_SZ value as stored (no expansion), cut to
// nBufSize - 1 characters. False when it is missing or not text.
bool ReadTextValue(HKEY hKey, const wchar_t* pszName, size_t nBufSize, std::wstring& out)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(hKey, pszName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // size is in bytes. The extra character leaves room for a terminator, since the registry may
    // hold text stored without one.
    std::vector<wchar_t> buf(size / 2 + 1, L'\0');
    DWORD got = size;
    // A value that grew since the size was asked no longer fits, so this call fails and the value
    // counts as unreadable.
    if (RegQueryValueExW(hKey, pszName, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got)
        != ERROR_SUCCESS)
        return false;
    // For "abc" stored without a terminator, size and got are 6, the buffer has 4 characters and
    // the zero goes to index 3.
    buf[got / 2 < buf.size() ? got / 2 : buf.size() - 1] = L'\0';
    // RookInstalled passes size_t(-1) for no practical limit; the zero set above still ends the
    // scan inside the buffer.
    out.assign(buf.data(), wcsnlen(buf.data(), nBufSize - 1));
    return true;
}

// The key's presence alone decides; no value in it is read. A key that cannot be opened for
// whatever reason counts as not installed, and the failure goes to the debug output under pszTag.
InstallState UninstallEntryState(HKEY hRoot, const wchar_t* pszProduct, const wchar_t* pszTag)
{
    std::wstring key = UNINSTALL_KEY;
    key += pszProduct;
    base::CRegKey k;
    if (base::OpenRegKeyPlain(k, hRoot, key.c_str()) == ERROR_SUCCESS) return STATE_INSTALLED;
    const int error = int(GetLastError());
    // The line keeps its 127-character bound.
    std::wstring line = std::wstring(pszTag) + L":RegOpenKey Error,Error Num is " + base::DecimalText(error);
    if (line.size() > 127) line.resize(127);
    DebugOut(line.c_str());
    return STATE_NOT_INSTALLED;
}

// The key alone is not enough here: a Version that is missing, not text or empty also means not
// installed.
InstallState EditionState(const wchar_t* pszKey)
{
    std::wstring version;
    {
        base::CRegKey k;
        if (base::OpenRegKey(k, HKEY_LOCAL_MACHINE, pszKey, KEY_READ) != ERROR_SUCCESS)
            return STATE_NOT_INSTALLED;
        if (!ReadTextValue(k.Get(), L"Version", EDITION_VERSION_SIZE, version)) return STATE_NOT_INSTALLED;
    }
    return version.empty() ? STATE_NOT_INSTALLED : STATE_INSTALLED;
}

bool MutexExists(const wchar_t* pszName)
{
    // OpenMutexW never creates the mutex, so asking leaves nothing behind that a later check could
    // take for a running setup. The handle is closed on return.
    base::CKernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, pszName));
    return bool(mutex);
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Both values must be non-empty text as far as the registry reports sizes;
// the program folder is Path\Version and must hold all three programs.
bool RookInstalled()
{
    std::wstring path, version;
    {
        base::CRegKey k;
        if (base::OpenRegKey(k, HKEY_LOCAL_MACHINE, L"SOFTWARE\\RookVPN", KEY_READ) != ERROR_SUCCESS)
            return false;
        const wchar_t* names[] = {L"Path", L"Version"};
        for (const wchar_t* name : names) {
            DWORD type = 0, size = 0;
            if (RegQueryValueExW(k.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
            // A value holding just its terminator has a size of 2 bytes and passes, so the program
            // files below have the last word.
            if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return false;
        }
        if (!ReadTextValue(k.Get(), L"Path", size_t(-1), path)) return false;
        if (!ReadTextValue(k.Get(), L"Version", size_t(-1), version)) return false;
    }
    // Path "C:\Rook" and Version "1.2" give "C:\Rook\1.2\RookSpeed.exe" as the first file to look
    // for.
    const std::wstring folder = path + L"\\" + version;
    for (const wchar_t* file : {L"RookSpeed.exe", L"RookUpdate.exe", L"WatchDog.exe"})
        if (!FileExists(folder + L"\\" + file)) return false;
    return true;
}

const wchar_t PICTURE_MANAGER_KEY[] = L"Software\\Talvane Network\\Zazeraz";

}  // namespace

InstallState CBrowser::GetInstallState()
{
    // This entry is sought in the machine-wide hive; the next two detectors look under the current
    // user, so their answer depends on the account the process runs as.
    return UninstallEntryState(HKEY_LOCAL_MACHINE, L"Velk浏览器卫士", L"Browser");
}

InstallState CLumoGame::GetInstallState()
{
    return UninstallEntryState(HKEY_CURRENT_USER, L"Lumo游戏", L"LumoGame");
}

InstallState CCalendar::GetInstallState()
{
    return UninstallEntryState(HKEY_CURRENT_USER, L"Feyra", L"Calendar");
}

InstallState CImeDeluxeInstallState::GetInstallState()
{
    return EditionState(L"SOFTWARE\\Talvane Network\\VelkIme\\VelkImeDeluxe");
}

InstallState CImePlusInstallState::GetInstallState()
{
    return EditionState(L"SOFTWARE\\Talvane Network\\VelkIme\\VelkImePlus");
}

InstallState CRookSate::GetInstallState()
{
    // The uninstaller's mutex first: both may exist while one hands over to the other.
    if (MutexExists(L"_Rook_uninstall")) return STATE_UNINSTALLING;
    if (MutexExists(L"_Rook_install")) return STATE_INSTALLING;
    // Registry and disk are asked only when neither mutex exists, so a setup under way is reported
    // as such whatever files it has already put down or removed.
    return RookInstalled() ? STATE_INSTALLED : STATE_NOT_INSTALLED;
}

// Installed means that the product's key opens and every file in PICTURE_MANAGER_FILES is found
// under InstallPath. A leftover key without the files is not enough.
InstallState CPXTestSoftInstall::GetInstallState()
{
    {
        base::CRegKey k;
        if (base::OpenRegKey(k, HKEY_LOCAL_MACHINE, PICTURE_MANAGER_KEY, KEY_QUERY_VALUE) != ERROR_SUCCESS)
            return STATE_NOT_INSTALLED;
    }
    std::wstring installPath;
    {
        base::CRegKey k;
        // Failing to read InstallPath does not settle the answer: the path stays empty and the
        // file checks below decide, starting with "\Zazeraz.exe".
        if (base::OpenRegKey(k, HKEY_LOCAL_MACHINE, PICTURE_MANAGER_KEY, KEY_READ) == ERROR_SUCCESS)
            if (!ReadTextValue(k.Get(), L"InstallPath", PICTURE_MANAGER_PATH_SIZE, installPath))
                installPath.clear();
    }
    for (const auto& name : PICTURE_MANAGER_FILES) {
        const std::wstring file = installPath + L"\\" + name;
        if (!PathFileExistsW(file.c_str())) return STATE_NOT_INSTALLED;
    }
    return STATE_INSTALLED;
}

// Maps a catalogue id to its detector, runs it once and frees it. STATE_NONE means that no
// detector answered, which is not the same as not installed: IsInstalled then turns to the
// catalogue's own registry rule. A new detector needs its case here, or its id keeps falling
// through to that rule.
InstallState QueryInstallState(const int32_t* pSoftId)
{
    if (!pSoftId) {
        DebugOut(L"ProId is NULL");
        return STATE_NONE;
    }
    BaseInstallState* detector = nullptr;
    switch (*pSoftId) {
    case 2: detector = new (std::nothrow) CBrowser; break;
    case 4: detector = new (std::nothrow) CLumoGame; break;
    case 5: detector = new (std::nothrow) CRookSate; break;
    case 7: detector = new (std::nothrow) CImeDeluxeInstallState; break;
    case 8: detector = new (std::nothrow) CPXTestSoftInstall; break;
    case 10: detector = new (std::nothrow) CImePlusInstallState; break;
    case 11: detector = new (std::nothrow) CCalendar; break;
    default: return STATE_NONE;
    }
    // Out of memory is reported like an unknown id.
    if (!detector) return STATE_NONE;
    const InstallState state = detector->GetInstallState();
    delete detector;
    return state;
}
