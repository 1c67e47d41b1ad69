#pragma once
// Recommended programs: the detectors that tell whether a product is on the
// machine, and the catalogue of products that may be offered.
// Portable declarations; the Windows work lives in the .cpp files.
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// ---- Install states and detectors ----------------------------------------

enum InstallState : int {
    STATE_NONE = 0,           // no detector for this id: the catalogue's registry rule decides
    STATE_INSTALLED = 1,
    STATE_INSTALLING = 2,
    STATE_NOT_INSTALLED = 3,  // absent; the registry rule is not consulted
    STATE_UNINSTALLING = 4,
};

class BaseInstallState {
public:
    virtual ~BaseInstallState() = default;
    virtual InstallState GetInstallState() = 0;
};

class CBrowser : public BaseInstallState {                // SoftId 2
public:
    InstallState GetInstallState() override;
};
class CLumoGame : public BaseInstallState {               // SoftId 4
public:
    InstallState GetInstallState() override;
};
class CRookSate : public BaseInstallState {               // SoftId 5
public:
    InstallState GetInstallState() override;
};
class CImeDeluxeInstallState : public BaseInstallState {  // SoftId 7
public:
    InstallState GetInstallState() override;
};
class CPXTestSoftInstall : public BaseInstallState {      // SoftId 8
public:
    InstallState GetInstallState() override;
};
class CImePlusInstallState : public BaseInstallState {    // SoftId 10
public:
    InstallState GetInstallState() override;
};
class CCalendar : public BaseInstallState {               // SoftId 11
public:
    InstallState GetInstallState() override;
};

// The picture manager's program files, looked for in its install folder.
constexpr int PICTURE_MANAGER_FILE_COUNT = 13;
constexpr int PICTURE_MANAGER_NAME_SIZE = 32;
extern const wchar_t PICTURE_MANAGER_FILES[PICTURE_MANAGER_FILE_COUNT][PICTURE_MANAGER_NAME_SIZE];

// Text buffers of the detectors, terminator included.
constexpr size_t EDITION_VERSION_SIZE = 100;
constexpr size_t PICTURE_MANAGER_PATH_SIZE = 260;

// Asks the detector for *pSoftId afresh; STATE_NONE for an id without one
// and for a null pointer (which also writes "ProId is NULL").
InstallState QueryInstallState(const int32_t* pSoftId);

// ---- The catalogue -------------------------------------------------------

// root ("HKLM" / "HKCU"), then the key path under it.
using RegRule = std::pair<std::wstring, std::wstring>;

struct RecSoftInfo {
    bool direct = false;
    bool unchanged = false;
    int32_t critical = 1;
    int32_t SoftId = 0;
    int32_t Size = 0;
    std::wstring Version;
    std::wstring FileName;
    std::wstring URL;
    std::wstring Verification;
    std::wstring SoftName;
    RegRule reg;
};

// Environment expansion; answers the text unchanged when it holds no '%'
// or the expansion fails.
std::wstring ExpandPath(const std::wstring& text);

// The detector for SoftId, else the registry rule.
bool IsInstalled(const RegRule& reg, int32_t SoftId);

// A catalogue file is read whole into memory; anything larger is refused.
constexpr size_t REC_SOFT_FILE_MAX = 16u * 1024u * 1024u;
// The ANSI path field of the loader: 254 bytes and a terminator. A longer
// path is refused rather than cut to some other file's name.
constexpr size_t REC_SOFT_ANSI_PATH_SIZE = 255;

class CRecSoftConfig {
public:
    // The process's catalogue, created empty on the first call and never
    // destroyed; null only when it could not be created.
    static CRecSoftConfig* GetInstance();

    // Own instances serve tests and benchmarks; the plug-in uses GetInstance.
    CRecSoftConfig() = default;
    CRecSoftConfig(const CRecSoftConfig&) = delete;
    CRecSoftConfig& operator=(const CRecSoftConfig&) = delete;

    // "RecSofts_old.xml" first, then "RecSofts.xml": each new product's
    // unchanged flag is computed against the old list. Every load appends.
    // False, with the instance untouched, when the file is missing, unreadable,
    // not well-formed or has no Products element.
    bool LoadOldConfig() noexcept;
    bool LoadNewConfig() noexcept;

    // Copies newProducts[index]; false (info untouched) past the end.
    bool GetSoftInfo(unsigned int index, RecSoftInfo& info) const;

    // An old product with the same SoftId, Version (exact) and Size exists.
    bool IsUnchanged(const RecSoftInfo& record) const;

    std::wstring newRuleVersion;
    std::wstring oldRuleVersion;
    std::vector<RecSoftInfo> newProducts;
    std::vector<RecSoftInfo> oldProducts;

private:
    bool Load(const wchar_t* pszFileName, bool bNew);
    void IndexOldProducts();
    // (SoftId, Size, Version) of oldProducts[0, m_nIndexed), so that a load
    // stays linear in the size of both files.
    std::set<std::tuple<int32_t, int32_t, std::wstring>> m_oldKeys;
    size_t m_nIndexed = 0;
};
