#pragma once
// ImeCfgRelay: carries the input method's per-user configuration (channel-id
// file, user dictionary folder, binary registry value) across an upgrade.
// Each export call builds the object chain below, runs it and tears it down.
#include <windows.h>
#include <string>
#include "cfgrelay/cfg_text.h"

enum : int {
    CFG_FLAG_DONE = 1,        // the flags have been computed
    CFG_FLAG_CHANNEL_ID = 2,  // installed version at most 1.0.1.890
    CFG_FLAG_DICT = 4,        // installed version at most 1.0.2.1535
    CFG_FLAG_REGISTRY = 8,    // installed version at most 1.0.2.1535
};

constexpr size_t VERSION_TEXT_SIZE = 100;
constexpr size_t CFG_TRANSFER_BUFFER_SIZE = 100000;  // the largest value a save carries
constexpr DWORD CFG_RESTORED_SIZE = 48720;           // the only size a restore accepts

extern const wchar_t* const CFG_PRODUCT_KEY;    // HKLM, holds "Version"; also the restore's target key
extern const wchar_t* const CFG_VERSIONS_KEY;   // per-version keys of older versions live below it
extern const wchar_t* const CFG_BACKUP_SUBPATH; // below the roaming application-data folder

class CCfgTransferRegedit {
public:
    virtual ~CCfgTransferRegedit() = default;
    bool SaveConfig();
    bool RestoreConfig();
};

// The two file-side parts: a part runs only while its object exists.
class CCfgChannelIdPart {};
class CCfgDictPart {};

class CCfgTransferFile {
public:
    CCfgTransferFile();
    virtual ~CCfgTransferFile();
    CCfgTransferFile(const CCfgTransferFile&) = delete;
    CCfgTransferFile& operator=(const CCfgTransferFile&) = delete;
    bool SaveChannelId();
    bool RestoreChannelId();
    bool SaveDict();
    bool RestoreDict();

    CCfgChannelIdPart* m_pChannelIdPart = nullptr;
    CCfgDictPart* m_pDictPart = nullptr;
};

class CCfgTransfer {
public:
    CCfgTransfer();
    virtual ~CCfgTransfer();
    CCfgTransfer(const CCfgTransfer&) = delete;
    CCfgTransfer& operator=(const CCfgTransfer&) = delete;
    bool LoadingData();    // save: installed version to the backup folder
    bool UnloadingData();  // restore: backup folder to the new version's places

    CCfgTransferFile* m_pFile = nullptr;
    CCfgTransferRegedit* m_pRegedit = nullptr;
};

class CCfgSingleton {
public:
    static CCfgSingleton* GetInstance();
    virtual ~CCfgSingleton();
    CCfgSingleton(const CCfgSingleton&) = delete;
    CCfgSingleton& operator=(const CCfgSingleton&) = delete;

    CCfgTransfer* m_pTransfer = nullptr;
    int m_nMode = 0;
    int m_nFlags = 0;  // 0: not computed yet
private:
    CCfgSingleton();
};

// The one instance while an export call runs; null otherwise. Unguarded:
// calls must not overlap.
extern CCfgSingleton* g_pCfgSingleton;

int GetTransferFlags();
bool ReadInstalledVersion(wchar_t (&version)[VERSION_TEXT_SIZE]);

// Folder routines of this library.
void CreateDirectoryChain(const std::wstring& path);
bool IsExistingFolder(const std::wstring& path);
bool PathExists(const std::wstring& path);
// The shell's folder-path call; the empty text on failure.
std::wstring FolderPath(int csidl);
// The shell's special-folder call, creating the folder if missing; empty on failure.
std::wstring SpecialFolderPath(int csidl);

size_t WriteWholeFile(const std::wstring& path, const void* data, size_t size);
bool GetUserDataRoot(std::wstring& out);
void MoveTree(const std::wstring& source, const std::wstring& target);
void CreateBackupFileFolder();

// The one way diagnostics leave the library: the debugger output.
void CfgDebugOut(const wchar_t* text);

extern "C" int __cdecl Cfg_LoadingData(int mode);
extern "C" int __cdecl Cfg_UnloadingData(int mode);
