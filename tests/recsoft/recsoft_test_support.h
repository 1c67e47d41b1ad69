#pragma once
// Scratch registry keys, folders, files and environment for the rec-soft tests.
#include <windows.h>
#include <string>
#include <vector>
#include "support/files.h"

using qxtest::ToUtf8;
using qxtest::WriteFileBytes;
using qxtest::WriteUtf8File;

// A key created for one test (with its values), deleted with everything
// below it when the holder goes. view: 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY.
class CScratchKey {
public:
    CScratchKey(HKEY hRoot, const std::wstring& path, REGSAM view = 0);
    ~CScratchKey();
    CScratchKey(const CScratchKey&) = delete;
    CScratchKey& operator=(const CScratchKey&) = delete;
    bool Ok() const { return m_hKey != nullptr; }
    void SetString(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ);
    void SetDword(const wchar_t* name, DWORD value);
    void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size);

private:
    HKEY m_hRoot;
    std::wstring m_path;
    REGSAM m_view;
    HKEY m_hKey = nullptr;
};

// A fresh folder under the temp folder, removed with its content.
class CScratchDir {
public:
    CScratchDir();
    explicit CScratchDir(const std::wstring& path);  // makes exactly this folder
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// Sets (or, with null, removes) an environment variable; restores it after.
class CScopedEnv {
public:
    CScopedEnv(const wchar_t* name, const wchar_t* value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::wstring m_name, m_old;
    bool m_bHad = false;
};

std::string ReadFixture(const char* name);  // tests/recsoft/fixtures/<name>
bool Exists(const std::wstring& path);
bool RemoveTree(const std::wstring& path);
bool IsWow64();
