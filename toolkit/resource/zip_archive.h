#pragma once
// Read-only zip archive over a buffer in memory (the skin resource).
// The whole central directory is checked once in Open(); Extract() then only
// has to inflate and verify. Portable: no windows.h.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace toolkit {

// No entry inflates to more than this, whatever the directory claims.
constexpr uint32_t ZIP_MAX_ENTRY_SIZE = 16u * 1024u * 1024u;

class CZipArchive {
public:
    // Validates the whole central directory against the buffer; false when damaged.
    // The buffer must outlive the archive object (it is not copied).
    bool Open(const uint8_t* data, size_t size);
    size_t EntryCount() const;
    // In central-directory order.
    std::vector<std::string> Names() const;
    // Exact, case-sensitive name at the archive root. False when missing or damaged.
    bool Extract(const std::string& name, std::vector<uint8_t>& out) const;

private:
    struct Entry {
        std::string name;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint32_t packedSize = 0;
        uint32_t size = 0;
        uint64_t dataOffset = 0;  // first byte of the packed data in the buffer
    };

    void Reset();
    bool ReadEntries(uint64_t cdOffset, uint64_t cdSize, uint32_t count);

    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    std::vector<Entry> m_vEntries;
    std::map<std::string, size_t> m_mapIndex;
};

}  // namespace toolkit
