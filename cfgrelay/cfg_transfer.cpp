// The exports, the object chain each call builds, the dispatch and the
// version gate.
#include "cfgrelay/cfg_relay.h"
#include <new>
#include "cfgrelay/cfg_handles.h"

const wchar_t* const CFG_PRODUCT_KEY = L"SOFTWARE\\Talvane Network\\VelkIme\\VelkIme";
const wchar_t* const CFG_VERSIONS_KEY = L"SOFTWARE\\Talvane Network\\VelkIme";
const wchar_t* const CFG_BACKUP_SUBPATH = L"VelkIme\\VelkIme\\CfgDataBak";

CCfgSingleton* g_pCfgSingleton = nullptr;

void CfgDebugOut(const wchar_t* text)
{
    OutputDebugStringW(text);
}

// A failed allocation leaves a null member instead of throwing; RunExport tests for it and answers
// -1.
CCfgSingleton::CCfgSingleton() : m_pTransfer(new (std::nothrow) CCfgTransfer) {}

CCfgSingleton::~CCfgSingleton()
{
    delete m_pTransfer;
    m_pTransfer = nullptr;
}

CCfgSingleton* CCfgSingleton::GetInstance()
{
    if (!g_pCfgSingleton) g_pCfgSingleton = new (std::nothrow) CCfgSingleton;
    return g_pCfgSingleton;
}

// Either part may be null after a failed allocation. The transfer then skips that part's steps and
// still runs the other's.
CCfgTransfer::CCfgTransfer()
    : m_pFile(new (std::nothrow) CCfgTransferFile), m_pRegedit(new (std::nothrow) CCfgTransferRegedit)
{
}

CCfgTransfer::~CCfgTransfer()
{
    delete m_pFile;
    m_pFile = nullptr;
    delete m_pRegedit;
    m_pRegedit = nullptr;
}

CCfgTransferFile::CCfgTransferFile()
    : m_pChannelIdPart(new (std::nothrow) CCfgChannelIdPart), m_pDictPart(new (std::nothrow) CCfgDictPart)
{
}

CCfgTransferFile::~CCfgTransferFile()
{
    delete m_pChannelIdPart;
    m_pChannelIdPart = nullptr;
    delete m_pDictPart;
    m_pDictPart = nullptr;
}

// Every step runs; each result replaces the one before, so in a complete
// chain the caller sees the registry step's.
bool CCfgTransfer::LoadingData()
{
    // For version 1.0.2.1000 the channel-id step is passed over, the dictionary is moved, and the
    // registry step gives the answer. The dictionary's result is returned only when there is no
    // registry object.
    bool r = false;
    if (m_pFile) {
        if (m_pFile->m_pChannelIdPart)
            r = (GetTransferFlags() & CFG_FLAG_CHANNEL_ID) ? m_pFile->SaveChannelId() : false;
        if (m_pFile->m_pDictPart)
            r = (GetTransferFlags() & CFG_FLAG_DICT) ? m_pFile->SaveDict() : false;
    }
    if (!m_pRegedit) return r;
    if (!(GetTransferFlags() & CFG_FLAG_REGISTRY)) return false;
    return m_pRegedit->SaveConfig();
}

bool CCfgTransfer::UnloadingData()
{
    // The flags are worked out afresh here from the version registered at this moment, because the
    // object that held the save's flags was deleted when that call ended.
    bool r = false;
    if (m_pFile) {
        if (m_pFile->m_pChannelIdPart)
            r = (GetTransferFlags() & CFG_FLAG_CHANNEL_ID) ? m_pFile->RestoreChannelId() : false;
        if (m_pFile->m_pDictPart)
            r = (GetTransferFlags() & CFG_FLAG_DICT) ? m_pFile->RestoreDict() : false;
    }
    if (!m_pRegedit) return r;
    if (!(GetTransferFlags() & CFG_FLAG_REGISTRY)) return false;
    return m_pRegedit->RestoreConfig();
}

int GetTransferFlags()
{
    CCfgSingleton* p = g_pCfgSingleton;
    // CFG_FLAG_DONE keeps a computed result from being 0, so even "no step is due" is remembered
    // and not worked out again.
    if (p && p->m_nFlags != 0) return p->m_nFlags;
    int flags = CFG_FLAG_DONE;
    wchar_t version[VERSION_TEXT_SIZE];
    // A mode other than 0, or no readable version, leaves just CFG_FLAG_DONE. Every step is then
    // skipped and the export returns -1.
    if (p && p->m_nMode == 0 && ReadInstalledVersion(version)) {
        if (CompareVersionText(version, L"1.0.1.890") <= 0) flags |= CFG_FLAG_CHANNEL_ID;
        if (CompareVersionText(version, L"1.0.2.1535") <= 0) flags |= CFG_FLAG_DICT;
        if (CompareVersionText(version, L"1.0.2.1535") <= 0) flags |= CFG_FLAG_REGISTRY;
    }
    if (p) p->m_nFlags = flags;
    return flags;
}

bool ReadInstalledVersion(wchar_t (&version)[VERSION_TEXT_SIZE])
{
    // The registry may hand back a text without its terminator; the zeros already in the buffer
    // then end it.
    ZeroMemory(version, sizeof(version));
    base::CRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CFG_PRODUCT_KEY, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return false;
    // The size is in bytes, not characters, both going in and coming out.
    DWORD cb = sizeof(version);
    if (RegQueryValueExW(key.Get(), L"Version", nullptr, nullptr, reinterpret_cast<BYTE*>(version), &cb) !=
        ERROR_SUCCESS) {
        ZeroMemory(version, sizeof(version));  // undefined after a failed query
        return false;
    }
    // A text stored without its terminator may fill the whole buffer: too long.
    if (version[VERSION_TEXT_SIZE - 1] != L'\0') {
        ZeroMemory(version, sizeof(version));
        return false;
    }
    // An empty version counts as not installed, since it would otherwise compare below each limit
    // and switch on all the steps.
    return version[0] != L'\0';
}

namespace {
int RunExport(int mode, bool bSave) noexcept
{
    int result = -1;
    // The path and text code can throw, for instance when memory runs out, and an exception must
    // not leave through the C exports.
    try {
        CCfgSingleton* p = CCfgSingleton::GetInstance();
        if (p) {
            // The mode has to be set before the transfer runs, because the first GetTransferFlags
            // call reads it and then keeps its result.
            p->m_nMode = mode;
            if (p->m_pTransfer) {
                bool ok = bSave ? p->m_pTransfer->LoadingData() : p->m_pTransfer->UnloadingData();
                result = ok ? 0 : -1;
            }
        }
    } catch (...) {
        result = -1;
    }
    // Nothing survives a call.
    delete g_pCfgSingleton;
    // Without this reset the next GetInstance would return the deleted object. The cleanup sits
    // after the catch so that it also runs when a step threw.
    g_pCfgSingleton = nullptr;
    return result;
}
}

extern "C" int __cdecl Cfg_LoadingData(int mode)
{
    return RunExport(mode, true);
}

extern "C" int __cdecl Cfg_UnloadingData(int mode)
{
    return RunExport(mode, false);
}
