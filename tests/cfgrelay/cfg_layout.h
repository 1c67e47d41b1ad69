#pragma once
// An old version's layout of the three pieces, and the real DLL's exports.
#include "cfg_fixture.h"

struct OldLayout {
    std::wstring version;
    std::wstring channelFile() const { return CommonDataDir() + L"\\VelkIme" + version + L"\\viplog\\config.ini"; }
    std::wstring dictFolder() const { return LocalDataDir() + L"Low\\VelkIme\\" + version + L"\\dict"; }
    void Create(bool withConfigValue) const
    {
        WriteText(channelFile(), "[vipinfo]\r\nvipnum=123\r\n");
        WriteBytes(dictFolder() + L"\\user.dic", Pattern(300, 1));
        if (withConfigValue) SetConfigValue(version, Pattern(48720));
    }
};

typedef int(__cdecl* CfgExportFn)(int);

struct CfgDll {
    HMODULE h = nullptr;
    CfgExportFn load = nullptr, unload = nullptr;
    CfgDll();
    ~CfgDll();
    bool Ok() const { return h && load && unload; }
};

// Runs the stand-in caller with its working folder in dist/ (where it finds
// the DLL by name) and answers what it printed.
std::string RunCaller(const std::wstring& args, DWORD* exitCode);
