#pragma once
// A clean slate of the relay's places before each test, and the small file and
// registry helpers the tests build their layouts with.
#include <gtest/gtest.h>
#include <windows.h>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

std::wstring ShellFolder(int csidl);
std::wstring AppDataDir();      // roaming
std::wstring CommonDataDir();   // C:\ProgramData
std::wstring LocalDataDir();
std::wstring BackupDir();       // roaming\VelkIme\VelkIme\CfgDataBak

Bytes Pattern(size_t n, unsigned seed = 7);
void WriteBytes(const std::wstring& path, const Bytes& data);  // creates the parents
void WriteText(const std::wstring& path, const std::string& text);
std::optional<Bytes> ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
bool IsFolder(const std::wstring& path);
void MakeFolders(const std::wstring& path);
// A folder entry that is a link; the helpers here never go through one.
bool IsLinkEntry(const WIN32_FIND_DATAW& fd);
void RemoveTree(const std::wstring& path);
// Every file below path, relative to it, sorted; nothing behind a folder link.
std::vector<std::wstring> FilesUnder(const std::wstring& path);
std::wstring IniValue(const std::wstring& path, const wchar_t* section, const wchar_t* key);

// The installed version in HKLM; nullptr removes the value. Unterminated:
// stored without its NUL, as a careless writer may leave it.
void SetInstalledVersion(const wchar_t* version, bool terminated = true);
// "Config" below HKCU\SOFTWARE\Talvane Network\VelkIme\<sub>.
void SetConfigValue(const std::wstring& sub, const Bytes& data);
std::optional<Bytes> GetConfigValue(const std::wstring& sub);
bool UserKeyExists(const std::wstring& sub);

// Removes the relay's keys and folders (old, backup and new places).
void ResetPlaces();

class CfgRelayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
