/*
 * Holds the Windows state a test changes and puts it back afterwards. The scratch classes create
 * or set something in the constructor and undo it in the destructor, so cleanup follows scope and
 * nested holders unwind in reverse order. CScratchDir relies on RemoveTree for both clearing and
 * cleanup. The free functions below read fixture bytes, check paths and tell whether the process
 * runs under WOW64.
 */
#include "recsoft_test_support.h"
#include <cstdlib>
#include "support/build_paths.h"

CScratchKey::CScratchKey(HKEY hRoot, const std::wstring& path, REGSAM view)
    : m_hRoot(hRoot), m_path(path), m_view(view)
{
    if (RegCreateKeyExW(hRoot, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &m_hKey,
                        nullptr) != ERROR_SUCCESS)
        m_hKey = nullptr;
}

CScratchKey::~CScratchKey()
{
    if (!m_hKey) return;
    // With a null subkey this empties the key of values and subkeys but leaves the key itself.
    // That one goes last, through the root, with the same registry view it was created in.
    RegDeleteTreeW(m_hKey, nullptr);
    RegCloseKey(m_hKey);
    RegDeleteKeyExW(m_hRoot, m_path.c_str(), m_view, 0);
}

void CScratchKey::SetString(const wchar_t* name, const std::wstring& value, DWORD type)
{
    // The size is in bytes and includes the terminator: "ab" is stored as 6 bytes.
    SetRaw(name, type, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

void CScratchKey::SetDword(const wchar_t* name, DWORD value) { SetRaw(name, REG_DWORD, &value, sizeof value); }

void CScratchKey::SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    if (m_hKey) RegSetValueExW(m_hKey, name, 0, type, static_cast<const BYTE*>(data), size);
}

CScratchDir::CScratchDir()
{
    static unsigned s_nSerial = 0;
    wchar_t tmp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, tmp);
    std::wstring base(tmp, n);
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    // The process id separates concurrent runs, the serial separates folders within one run. A
    // leftover from an earlier process with the same id is cleared before use.
    m_path = base + L"\\qxrs" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++s_nSerial);
    RemoveTree(m_path);
    CreateDirectoryW(m_path.c_str(), nullptr);
}

CScratchDir::CScratchDir(const std::wstring& path) : m_path(path) { CreateDirectoryW(m_path.c_str(), nullptr); }

CScratchDir::~CScratchDir() { RemoveTree(m_path); }

CScopedEnv::CScopedEnv(const wchar_t* name, const wchar_t* value) : m_name(name)
{
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    // A result of 32768 or more would be the size needed, with no usable text in the buffer.
    m_bHad = n > 0 && n < 32768;
    if (m_bHad) m_old.assign(buf, n);
    SetEnvironmentVariableW(name, value);
}

CScopedEnv::~CScopedEnv() { SetEnvironmentVariableW(m_name.c_str(), m_bHad ? m_old.c_str() : nullptr); }

std::string ReadFixture(const char* name)
{
    std::wstring path = EnvPathForWine("QX_SOURCE", L"\\tests\\recsoft\\fixtures\\");
    for (const char* p = name; *p; ++p) path += wchar_t(*p);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    CloseHandle(h);
    return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool RemoveTree(const std::wstring& path)
{
    DWORD attr = GetFileAttributesW(path.c_str());
    // A path that is already gone counts as removed.
    if (attr == INVALID_FILE_ATTRIBUTES) return true;
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str()) != 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Following "." or ".." would recurse into this folder again or climb out of it.
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(h, &fd));
        // The search handle is closed first because an open one can keep the folder from being
        // removed.
        FindClose(h);
    }
    return RemoveDirectoryW(path.c_str()) != 0;
}

bool IsWow64()
{
    typedef BOOL(WINAPI * IsWow64Fn)(HANDLE, PBOOL);
    auto fn = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL wow = FALSE;
    return fn && fn(GetCurrentProcess(), &wow) && wow;
}
