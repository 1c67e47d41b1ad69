/*
 * Connects the path rules to Windows: shell folders, drive strings and the folder dialog are
 * fetched here, and the decisions on text are left to the rule functions. The installer's path
 * field is the shared state, so the field routines read its text, work on a string and write back
 * what changed. Validating is more than a query, since it also creates the folders.
 */
#include "install_path.h"
#include <shlobj.h>
#include <memory>
#include "base/handle.h"
#include "plugin/frame/frame.h"
#include "toolkit/toolkit.h"

namespace {

typedef BOOL(WINAPI* IsWow64ProcessFn)(HANDLE, PBOOL);

// The shell allocates item ID lists with the COM task allocator, so they must go back through
// CoTaskMemFree, not delete.
struct CoTaskMemDeleter {
    void operator()(ITEMIDLIST* p) const { CoTaskMemFree(p); }
};

}  // namespace

int QueryWow64()
{
    HMODULE hKernel = GetModuleHandleW(L"kernel32");
    if (!hKernel)
        return 0;
    // Looked up at run time, not linked, so the module still loads where kernel32 has no such
    // export.
    auto pfn = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(hKernel, "IsWow64Process")));
    if (!pfn)
        return 0;
    BOOL bWow64 = FALSE;
    if (!pfn(GetCurrentProcess(), &bWow64))
        return 0;
    return bWow64;
}

std::wstring QueryShellFolder(int csidl)
{
    wchar_t buf[DEFAULT_PATH_SIZE] = {};
    // The call takes no buffer size and may write up to MAX_PATH characters, so DEFAULT_PATH_SIZE
    // must not be smaller than that.
    if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, TRUE))
        return std::wstring();
    buf[DEFAULT_PATH_SIZE - 1] = L'\0';
    return buf;
}

std::wstring DefaultInstallPath()
{
    return DefaultInstallPathFrom(QueryWow64(), QueryShellFolder);
}

void CreatePathChain(const std::wstring& path)
{
    // CreateDirectoryW makes one level only, so parents must come before children. Folders that
    // already exist simply fail here, which is harmless.
    for (const std::wstring& folder : PathChainFolders(path))
        CreateDirectoryW(folder.c_str(), nullptr);
}

bool ValidateInstallPathText(const std::wstring& text)
{
    if (!PassesPathRules(text))
        return false;
    // The attributes are read after creation, so a folder that could not be made shows up as
    // missing. Folders made on the way stay even when the answer is false.
    CreatePathChain(text);
    const DWORD attr = GetFileAttributesW(text.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool ScriptInstallFolder(const std::wstring& hostInstDir, std::wstring& dir)
{
    const SetupCommandLine cmd = ReadSetupCommandLine();
    return StartFolderFrom(cmd.bHasInstallDir, cmd.strInstallDir, hostInstDir, dir);
}

std::wstring GetDriveLetters()
{
    wchar_t buf[DRIVE_STRINGS_SIZE] = {};
    DWORD n = GetLogicalDriveStringsW(DRIVE_STRINGS_SIZE, buf);
    // An answer larger than the room means nothing was written.
    if (n == 0 || n > DRIVE_STRINGS_SIZE)
        return std::wstring();
    return DriveLettersFromStrings(buf, DRIVE_STRINGS_SIZE);
}

bool BrowseForInstallFolder(HWND hwndOwner, std::wstring& chosen)
{
    // The new-style folder browser needs OLE on the calling thread; the host
    // may have set it up already, in which case this is a counted no-op.
    base::COleApartment ole(OleInitialize(nullptr));
    BROWSEINFOW bi = {};
    bi.hwndOwner = hwndOwner;
    bi.pidlRoot = nullptr;  // the desktop
    bi.lpszTitle = L"请选择路径";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;  // 0x51
    // Declared after ole, so the list is freed before that object is destroyed.
    std::unique_ptr<ITEMIDLIST, CoTaskMemDeleter> pidl(SHBrowseForFolderW(&bi));
    if (!pidl)
        return false;
    wchar_t path[MAX_PATH] = {};
    // Fails for items without a file system path; chosen then keeps its old value.
    if (!SHGetPathFromIDListW(pidl.get(), path) || path[0] == L'\0')
        return false;
    chosen = path;
    return true;
}

std::wstring ReadInstallPathField(const toolkit::CControl* pEdit)
{
    if (!pEdit)
        return std::wstring();
    return pEdit->GetText();
}

void SetDefaultInstallPath(toolkit::CControl* pEdit)
{
    if (pEdit)
        pEdit->SetText(DefaultInstallPath());
}

void OnComboDropDown(const toolkit::TNotify& msg, toolkit::CControl* pCombo, toolkit::CControl* pEdit,
                     HWND hwndOwner)
{
    if (!pCombo || msg.pSender != pCombo)
        return;
    // The hit area's offsets are 96-DPI numbers, as the skin's are.
    RECT rc = pCombo->GetLayoutPos();
    POINT pt = msg.ptMouse;
    if (toolkit::CPaintManager* pm = pCombo->GetManager())
        pt = pm->ToLayout(pt);
    if (IsInDropDownHitArea(rc.left, rc.top, rc.right, rc.bottom, pt.x, pt.y))
        BrowseInstallPath(hwndOwner, pEdit);
}

void BrowseInstallPath(HWND hwndOwner, toolkit::CControl* pEdit)
{
    if (!hwndOwner || !IsWindow(hwndOwner))
        return;
    std::wstring chosen;
    // Cancelling leaves the field's text as it was.
    if (BrowseForInstallFolder(hwndOwner, chosen) && pEdit)
        pEdit->SetText(chosen);
}

bool ValidateInstallPath(const toolkit::CControl* pEdit)
{
    return ValidateInstallPathText(ReadInstallPathField(pEdit));
}

bool CheckDriveLetter(toolkit::CControl* pEdit)
{
    if (!pEdit)
        return false;
    std::wstring text = ReadInstallPathField(pEdit);
    std::wstring before = text;
    bool bOk = CheckDriveLetterText(text, GetDriveLetters());
    // Written back whenever the text changed, even if the check failed, because the rule may
    // switch the letter's case and still find no such drive.
    if (text != before)
        pEdit->SetText(text);
    return bOk;
}
