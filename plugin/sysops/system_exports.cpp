// Script exports for what an earlier installation left behind: the service
// process, the service's uninstaller, per-version keys and data folders.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <cwchar>
#include <string>
#include <vector>
#include "base/folder_link.h"
#include "base/handle.h"
#include "sysops.h"
#include "plugin/frame/frame.h"

// Ends the service process, reports on the product's registry key and the service's uninstaller,
// and clears old version keys and data folders. The exports take their arguments from the
// installer's string stack with PopText and leave answers there with PushStringW, so the number
// and order of pops must match what the script pushed. CleanOldVersion and CleanOldFolder work
// alike: both take two names to keep, then walk the subkeys or the folder entries and delete the
// others.
const wchar_t SERVICE_PROCESS_NAME[] = L"VelkimeService.exe";
const wchar_t PRODUCT_KEY[] = L"Software\\Talvane Network\\VelkIme";
const wchar_t VERSIONS_KEY[] = L"Software\\Talvane Network\\VelkimeWubi";
const wchar_t DATA_FOLDER[] = L"C:\\ProgramData\\VelkIme\\VelkImeWubi\\";

namespace {
// Spared by CleanOldFolder whatever the script passes; SaveVipNum writes its default.ini into a
// folder of this name.
const wchar_t KEPT_FOLDER[] = L"user";

// Appends one path element, with a backslash between as needed, cut to size.
void AppendElement(wchar_t* buf, size_t size, const wchar_t* element)
{
    // buf must already hold a terminated string. One place stays reserved for the terminator: with
    // a size of 6, "C:\A" and "BC" give "C:\A\", and the element no longer fits.
    size_t len = wcslen(buf);
    if (len > 0 && buf[len - 1] != L'\\' && len + 1 < size) buf[len++] = L'\\';
    for (; *element && len + 1 < size; ++element) buf[len++] = *element;
    buf[len] = L'\0';
}

void ShellDeleteTree(const std::wstring& folder)
{
    std::wstring from = folder;
    // This is the first of the two; c_str() supplies the second. The string must live until the
    // shell call returns, as pFrom points into it.
    from.push_back(L'\0');  // the list ends with two zero characters
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.pTo = nullptr;
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
    SHFileOperationW(&op);
}
}

bool KillFirstProcessByName(const wchar_t* name)
{
    base::CKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    if (!Process32FirstW(snapshot.Get(), &entry)) return false;
    do {
        if (wcscmp(entry.szExeFile, name) == 0) {
            base::CKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
            if (process) TerminateProcess(process.Get(), 0);
            // True means that a process of this name was found, even if it could not be opened;
            // later processes with the same name are not touched.
            return true;
        }
    } while (Process32NextW(snapshot.Get(), &entry));
    return false;
}

NSIS_EXPORT KillProcessFromName(NSIS_PARAMS)
{
    ExportGuard([] { KillFirstProcessByName(SERVICE_PROCESS_NAME); });
}

NSIS_EXPORT UninstallServer(NSIS_PARAMS)
{
    ExportGuard([] {
        // Neither argument is used, but both must leave the stack, or a later pop would receive
        // them.
        PopText(SYSOPS_ARG_SIZE);
        PopText(SYSOPS_ARG_SIZE);
        base::CRegKey key;
        if (base::OpenRegKey(key, HKEY_LOCAL_MACHINE, PRODUCT_KEY, KEY_ALL_ACCESS) != ERROR_SUCCESS) {
            DebugOut(L"hKey Error");
            return;
        }
        DWORD subkeys = 0;
        if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            subkeys = 0;
        // One subkey answers "0", two answer "1"; a failed count was set to 0 above and also
        // answers "0".
        PushStringW(subkeys > 1 ? L"1" : L"0");
    });
}

NSIS_EXPORT GetServiceUninstall(NSIS_PARAMS)
{
    ExportGuard([] {
        PopText(SYSOPS_ARG_SIZE);
        wchar_t folder[MAX_PATH] = L"";
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                    SHGFP_TYPE_CURRENT, folder)))
            folder[0] = L'\0';
        wchar_t path[PATH_ARG_SIZE] = L"";
        AppendElement(path, PATH_ARG_SIZE, folder);
        // Typically C:\ProgramData\VelkIme\VelkimeService\Uninstall.exe. Just the text is built;
        // whether the file exists is not tested.
        for (const wchar_t* element : {L"VelkIme", L"VelkimeService", L"Uninstall.exe"})
            AppendElement(path, PATH_ARG_SIZE, element);
        PushStringW(path);
    });
}

NSIS_EXPORT CleanOldVersion(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring kept1 = PopText(SYSOPS_ARG_SIZE);
        std::wstring kept2 = PopText(SYSOPS_ARG_SIZE);
        base::CRegKey key;
        if (base::OpenRegKey(key, HKEY_CURRENT_USER, VERSIONS_KEY, KEY_ALL_ACCESS) != ERROR_SUCCESS) {
            DebugOut(L"hKey Error");
            return;
        }
        // Names first, deletions after: deleting while enumerating by index
        // would skip the subkey that moves into the freed place.
        std::vector<std::wstring> names;
        for (DWORD i = 0;; ++i) {
            wchar_t name[REG_NAME_SIZE];
            // Set anew each round, because the call replaces it with the length of the name found,
            // terminator not counted; names.emplace_back relies on that length.
            DWORD cch = REG_NAME_SIZE;
            LONG r = RegEnumKeyExW(key.Get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            // A name too long for the buffer is passed by and so its key is kept; the index still
            // advances, so the loop moves on.
            if (r == ERROR_MORE_DATA) continue;
            if (r != ERROR_SUCCESS) break;
            names.emplace_back(name, cch);
        }
        for (const auto& name : names) {
            DebugOut(name.c_str());
            // The comparison is exact, case included, so the script must pass the kept names as
            // the registry spells them.
            if (name != kept1 && name != kept2) RegDeleteKeyW(key.Get(), name.c_str());
        }
    });
}

NSIS_EXPORT CleanOldFolder(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring kept1 = PopText(SYSOPS_ARG_SIZE);
        std::wstring kept2 = PopText(SYSOPS_ARG_SIZE);
        WIN32_FIND_DATAW fd;
        base::CFindHandle find(FindFirstFileW((std::wstring(DATA_FOLDER) + L"*.*").c_str(), &fd));
        if (!find) return;
        do {
            // Skips "." and "..", without which the folder itself and its parent would be up for
            // deletion; other names starting with a dot stay too.
            if (fd.cFileName[0] == L'.') continue;
            std::wstring full = std::wstring(DATA_FOLDER) + fd.cFileName;
            // A cut name would be some other file or folder: leave such an entry.
            if (full.size() >= JOINED_PATH_SIZE) continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                std::wstring name = fd.cFileName;
                if (name == kept1 || name == kept2 || name == KEPT_FOLDER) continue;
                // True means the folder was a link or held one and has been dealt with; the
                // shell's delete would follow such links.
                if (!RemoveLinkedFolder(full)) ShellDeleteTree(full);
            } else {
                // The kept names apply to folders alone: a file directly in the data folder is
                // deleted whatever its name.
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find.Get(), &fd));
    });
}

NSIS_EXPORT CompareVersion(NSIS_PARAMS)
{
    ExportGuard([] {
        std::wstring a = PopText(SYSOPS_ARG_SIZE);
        std::wstring b = PopText(SYSOPS_ARG_SIZE);
        // Zero or less answers "1", a positive result "0". a is the string on top of the stack,
        // the one pushed last, so swapping the script's pushes turns the question around.
        PushStringW(CompareVersionText(a.c_str(), b.c_str()) <= 0 ? L"1" : L"0");
    });
}
