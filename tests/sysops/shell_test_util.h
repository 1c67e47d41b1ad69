#pragma once
// Helpers for the shortcut tests: shortcut files read back through the
// shell-link object, environment folders, and text as the debugger output
// carries it.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string>
#include "test_util.h"

namespace shell_test {

struct LinkFields {
    bool loaded = false;
    std::wstring target, arguments, workingFolder, iconPath, description;
    int iconIndex = -1;
};

struct LinkJob { const std::wstring* path; LinkFields* fields; };

inline DWORD WINAPI ReadLinkThread(LPVOID p)
{
    auto* j = static_cast<LinkJob*>(p);
    if (FAILED(CoInitialize(nullptr))) return 1;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(j->path->c_str(), STGM_READ))) {
                LinkFields& f = *j->fields;
                wchar_t buf[2048];
                f.loaded = true;
                buf[0] = 0; link->GetPath(buf, 2048, nullptr, SLGP_RAWPATH); f.target = buf;
                buf[0] = 0; link->GetArguments(buf, 2048); f.arguments = buf;
                buf[0] = 0; link->GetWorkingDirectory(buf, 2048); f.workingFolder = buf;
                buf[0] = 0; link->GetDescription(buf, 2048); f.description = buf;
                int index = -1;
                buf[0] = 0; link->GetIconLocation(buf, 2048, &index); f.iconPath = buf;
                f.iconIndex = index;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return 0;
}

// Reads a shortcut file on a thread of its own, so the caller's COM state is
// left as it was.
inline LinkFields ReadLink(const std::wstring& path)
{
    LinkFields f;
    LinkJob job{&path, &f};
    HANDLE h = CreateThread(nullptr, 0, ReadLinkThread, &job, 0, nullptr);
    if (h) {
        WaitForSingleObject(h, 10000);
        CloseHandle(h);
    }
    return f;
}

inline std::wstring Env(const wchar_t* name)
{
    wchar_t buf[2048] = L"";
    DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    return n && n < 2048 ? std::wstring(buf) : std::wstring();
}

// The all-users Programs folder, from the machine-wide data folder's variable.
inline std::wstring CommonPrograms() { return Env(L"ProgramData") + L"\\Microsoft\\Windows\\Start Menu\\Programs"; }

inline std::wstring ProductLinkFolder() { return CommonPrograms() + L"\\Velk软件\\Velk极速五笔输入法"; }

// The text as OutputDebugStringW hands it to a listener.
inline std::string Narrow(const std::wstring& s)
{
    if (s.empty()) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), &out[0], n, nullptr, nullptr);
    return out;
}

inline bool SameFolder(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

inline const wchar_t SHELL_FOLDERS_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

// A machine-wide shell folder ("Common Programs", "Common AppData") pointed
// at path for the lifetime of the object; the shell's registry values come
// back after.
class CMovedShellFolder {
public:
    CMovedShellFolder(const wchar_t* value, const std::wstring& path) : m_value(value)
    {
        for (Saved& s : m_saved) {
            std::wstring key = std::wstring(SHELL_FOLDERS_KEY) + s.key;
            DWORD type = 0, cb = sizeof(s.value);
            s.present = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), m_value, RRF_RT_ANY | RRF_NOEXPAND,
                                     &type, s.value, &cb) == ERROR_SUCCESS;
            s.type = type;
            s.cb = cb;
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), m_value, REG_SZ, path.c_str(),
                            DWORD((path.size() + 1) * sizeof(wchar_t)));
        }
    }
    ~CMovedShellFolder()
    {
        for (const Saved& s : m_saved) {
            std::wstring key = std::wstring(SHELL_FOLDERS_KEY) + s.key;
            if (s.present) RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), m_value, s.type, s.value, s.cb);
            else RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), m_value);
        }
    }
    CMovedShellFolder(const CMovedShellFolder&) = delete;
    CMovedShellFolder& operator=(const CMovedShellFolder&) = delete;
private:
    struct Saved {
        const wchar_t* key;
        bool present = false;
        DWORD type = 0, cb = 0;
        BYTE value[2048] = {};
    };
    const wchar_t* m_value;
    Saved m_saved[2] = {{L"User Shell Folders"}, {L"Shell Folders"}};
};

// A machine-wide shell folder moved to a folder of exactly the given length.
class CLongShellFolder {
public:
    CLongShellFolder(const wchar_t* value, size_t length) : m_path(MakePath(length)), m_moved(value, m_path) {}
    ~CLongShellFolder() { sysops_test::RemoveTree(L"C:\\lp"); }
    const std::wstring& Path() const { return m_path; }
private:
    static std::wstring MakePath(size_t length)
    {
        std::wstring path = L"C:\\lp";
        while (length - path.size() > 60) path += L"\\" + std::wstring(50, L'p');
        path += L"\\" + std::wstring(length - path.size() - 1, L'q');
        sysops_test::MakeDirs(path);
        return path;
    }
    std::wstring m_path;
    CMovedShellFolder m_moved;
};

}  // namespace shell_test
