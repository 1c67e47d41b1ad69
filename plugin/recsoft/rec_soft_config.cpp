// The catalogue files in "%appdata%\QXRecSoft\": read, minus what is installed.
#include "recsoft.h"
#include <windows.h>
#include <iterator>
#include <new>
#include "rec_soft_document.h"
#include "base/handle.h"

namespace {

// The whole file, when it opens and is no larger than the cap.
bool ReadWholeFile(const std::wstring& path, std::vector<char>& out)
{
    // Sharing for writing lets the read go ahead while another process has the file open to write,
    // so its length may change under the loop below.
    base::CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    // The cap is checked before the buffer is allocated, and the sign before the cast, which would
    // turn a negative size into a huge one.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        uint64_t(size.QuadPart) > REC_SOFT_FILE_MAX)
        return false;
    out.assign(size_t(size.QuadPart), '\0');
    size_t done = 0;
    // ReadFile may deliver less than asked, so reading goes on until the measured size is reached.
    // Bytes added after the measuring are not read.
    while (done < out.size()) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), out.data() + done, DWORD(out.size() - done), &got, nullptr)) return false;
        if (got == 0) break;  // shorter than it was a moment ago
        done += got;
    }
    out.resize(done);
    return true;
}

// "%appdata%\QXRecSoft\" plus the file name; empty when the folder is
// missing and cannot be made (one level only).
std::wstring CatalogueFilePath(const wchar_t* pszFileName)
{
    std::wstring folder = ExpandPath(L"%appdata%\\QXRecSoft\\");
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CreateDirectoryW(folder.c_str(), nullptr))
        return std::wstring();
    return folder + pszFileName;
}

// The loader's ANSI field holds 254 bytes: a longer path is not loaded at all.
bool FitsAnsiPathField(const std::wstring& path)
{
    // The -1 makes the count include the terminator, so that is part of the limit. A result of 0
    // is a failed conversion and is refused too.
    int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    return n > 0 && size_t(n) <= REC_SOFT_ANSI_PATH_SIZE;
}

}  // namespace

std::wstring ExpandPath(const std::wstring& text)
{
    if (text.find(L'%') == std::wstring::npos) return text;
    DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (n == 0) return text;
    std::vector<wchar_t> buf(size_t(n) + 2, L'\0');
    DWORD r = ExpandEnvironmentStringsW(text.c_str(), buf.data(), n + 1);
    // r counts the terminator. If the variables grew between the two calls, r is the larger size
    // needed, and the text is returned unexpanded.
    if (r >= 1 && r <= n) return std::wstring(buf.data());
    return text;
}

// A product's own detector has precedence; the registry rule (hive name, subkey) is used only when
// that answers STATE_NONE. A setup or removal under way counts as installed.
bool IsInstalled(const RegRule& reg, int32_t SoftId)
{
    switch (QueryInstallState(&SoftId)) {
    case STATE_NOT_INSTALLED: return false;
    case STATE_INSTALLED:
    case STATE_INSTALLING:
    case STATE_UNINSTALLING: return true;
    case STATE_NONE: break;
    }
    HKEY hRoot = nullptr;
    if (reg.first == L"HKLM") hRoot = HKEY_LOCAL_MACHINE;
    else if (reg.first == L"HKCU") hRoot = HKEY_CURRENT_USER;
    // Any other hive spelling, an empty one included, makes the rule answer not installed.
    if (!hRoot) return false;
    base::CRegKey key;
    return base::OpenRegKey(key, hRoot, reg.second.c_str(), KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

CRecSoftConfig* CRecSoftConfig::GetInstance()
{
    // Made on the first call and never deleted. If that allocation fails, this and later calls
    // return null.
    static CRecSoftConfig* s_pInstance = new (std::nothrow) CRecSoftConfig;
    return s_pInstance;
}

bool CRecSoftConfig::LoadOldConfig() noexcept
{
    try {
        return Load(L"RecSofts_old.xml", false);
    } catch (...) {
        return false;
    }
}

// Load the old catalogue first: records are marked unchanged against the old list as it stands at
// this moment, and a later LoadOldConfig does not revisit the marks.
bool CRecSoftConfig::LoadNewConfig() noexcept
{
    try {
        return Load(L"RecSofts.xml", true);
    } catch (...) {
        return false;
    }
}

bool CRecSoftConfig::GetSoftInfo(unsigned int index, RecSoftInfo& info) const
{
    // Past the end, info is left as it was.
    if (index >= newProducts.size()) return false;
    info = newProducts[index];
    return true;
}

bool CRecSoftConfig::IsUnchanged(const RecSoftInfo& record) const
{
    // The key set is used only when it covers the whole old list; otherwise the scan below
    // compares the same three fields.
    if (m_nIndexed == oldProducts.size())
        return m_oldKeys.count(std::make_tuple(record.SoftId, record.Size, record.Version)) != 0;
    for (const RecSoftInfo& old : oldProducts)
        if (old.SoftId == record.SoftId && old.Size == record.Size && old.Version == record.Version) return true;
    return false;
}

void CRecSoftConfig::IndexOldProducts()
{
    if (m_nIndexed > oldProducts.size()) {  // the list was emptied from outside
        m_oldKeys.clear();
        m_nIndexed = 0;
    }
    // Only records added since the last call are indexed: with 5 done and 8 in the list, entries 5
    // to 7. The count moves after each insertion, so it never claims a key that failed to go in.
    for (; m_nIndexed < oldProducts.size(); ++m_nIndexed) {
        const RecSoftInfo& p = oldProducts[m_nIndexed];
        m_oldKeys.emplace(p.SoftId, p.Size, p.Version);
    }
}

// Appends to the list rather than replacing it, so loading the same file twice lists its products
// twice.
bool CRecSoftConfig::Load(const wchar_t* pszFileName, bool bNew)
{
    const std::wstring path = CatalogueFilePath(pszFileName);
    if (path.empty() || !FitsAnsiPathField(path)) return false;
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    RecSoftDocument doc;
    if (!ParseRecSoftDocument(bytes.data(), bytes.size(), IsInstalled, doc)) return false;

    std::vector<RecSoftInfo>& list = bNew ? newProducts : oldProducts;
    // Everything that can fail comes first, so a failure leaves the lists as they were.
    list.reserve(list.size() + doc.products.size());
    if (bNew) {
        IndexOldProducts();
        for (RecSoftInfo& p : doc.products) p.unchanged = IsUnchanged(p);
    }
    list.insert(list.end(), std::make_move_iterator(doc.products.begin()),
                std::make_move_iterator(doc.products.end()));
    // A document without a rule version leaves the earlier one standing.
    if (doc.bHasRuleVersion) (bNew ? newRuleVersion : oldRuleVersion).swap(doc.ruleVersion);
    return true;
}
