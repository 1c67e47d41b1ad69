#include "skin_resources.h"
#include "base/handle.h"
#include "toolkit/resource/zip_archive.h"
#include "toolkit/skin/skin_values.h"

namespace toolkit {

namespace {
// Entry names are flat: a name that climbs out of the skin folder, or names a
// folder, is not an entry.
bool IsFlatName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    return name.find_first_of(L"\\/:") == std::wstring::npos;
}

// The skin archive is small; anything this large is not ours.
constexpr DWORD MAX_SKIN_FILE = 64u * 1024 * 1024;
}  // namespace

CSkinResources::CSkinResources() = default;
CSkinResources::~CSkinResources() = default;

bool CSkinResources::Open(SkinResourceType type, const std::wstring& folder, UINT resourceId, HINSTANCE hModule) {
    m_type = type;
    m_strFolder = folder;
    m_pZip.reset();
    m_bOpen = false;
    if (type == SkinResourceType::File) {
        if (!m_strFolder.empty() && m_strFolder.back() != L'\\' && m_strFolder.back() != L'/') m_strFolder.push_back(L'\\');
        m_bOpen = true;
        return true;
    }
    if (!hModule) return false;
    HRSRC hRes = FindResourceW(hModule, MAKEINTRESOURCEW(resourceId), L"ZIPRES");
    if (!hRes) return false;
    HGLOBAL hData = LoadResource(hModule, hRes);
    DWORD size = SizeofResource(hModule, hRes);
    const void* p = hData ? LockResource(hData) : nullptr;
    if (!p || size == 0) return false;
    // The resource stays mapped while the module is loaded, which outlives
    // every window of it.
    auto zip = std::make_unique<CZipArchive>();
    if (!zip->Open(static_cast<const uint8_t*>(p), size)) return false;
    m_pZip = std::move(zip);
    m_bOpen = true;
    return true;
}

bool CSkinResources::Load(const std::wstring& name, std::vector<uint8_t>& out) const {
    out.clear();
    if (!m_bOpen || !IsFlatName(name)) return false;
    if (m_type == SkinResourceType::ZipResource) return m_pZip && m_pZip->Extract(WideToUtf8(name), out);
    std::wstring path = m_strFolder + name;
    base::CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file.Get(), &size) && size.QuadPart <= MAX_SKIN_FILE;
    if (ok) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = out.empty() || (ReadFile(file.Get(), out.data(), static_cast<DWORD>(out.size()), &read, nullptr) && read == out.size());
    }
    if (!ok) out.clear();
    return ok;
}

}  // namespace toolkit
