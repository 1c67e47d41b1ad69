#pragma once
// Where a window's skin file and images come from: a folder on disk, or the
// zip archive in a module's resources. Names are looked up flat (no folders).
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

class CZipArchive;

enum class SkinResourceType {
    File,         // the skin folder is a folder on disk
    ZipResource,  // resource "ZIPRES" <id> of the resource module
};

class CSkinResources {
public:
    CSkinResources();
    ~CSkinResources();
    CSkinResources(const CSkinResources&) = delete;
    CSkinResources& operator=(const CSkinResources&) = delete;

    bool Open(SkinResourceType type, const std::wstring& folder, UINT resourceId, HINSTANCE hModule);
    bool Load(const std::wstring& name, std::vector<uint8_t>& out) const;
    bool IsOpen() const { return m_bOpen; }

private:
    SkinResourceType m_type = SkinResourceType::File;
    std::wstring m_strFolder;
    std::unique_ptr<CZipArchive> m_pZip;
    bool m_bOpen = false;
};

}  // namespace toolkit
