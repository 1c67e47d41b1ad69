/*
 * Reads entries from a zip held in memory in two stages. Opening finds the end record, checks each
 * central directory record against its local header, and keeps a list of entries plus a name index
 * into that list. Extraction looks a name up, copies or inflates the bytes and compares their CRC.
 * The ranges it reads were bounds-checked while opening, so it uses the kept buffer pointer
 * without range checks of its own. One unacceptable record refuses the whole archive, and a failed
 * open leaves the object empty, so later lookups find nothing.
 */
#include "toolkit/resource/zip_archive.h"

#include <algorithm>
#include <utility>
#include <zlib.h>

namespace toolkit {

namespace {

constexpr uint32_t SIG_LOCAL = 0x04034b50;
constexpr uint32_t SIG_CENTRAL = 0x02014b50;
constexpr uint32_t SIG_END = 0x06054b50;
constexpr uint32_t SIG_ZIP64_LOCATOR = 0x07064b50;
constexpr uint16_t EXTRA_ZIP64 = 0x0001;

constexpr uint64_t LOCAL_HEADER_SIZE = 30;
constexpr uint64_t CENTRAL_HEADER_SIZE = 46;
constexpr uint64_t END_RECORD_SIZE = 22;
constexpr uint64_t ZIP64_LOCATOR_SIZE = 20;

constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr uint16_t FLAG_DESCRIPTOR = 0x0008;
constexpr uint16_t FLAG_PATCHED = 0x0020;
constexpr uint16_t FLAG_STRONG_ENCRYPTION = 0x0040;
constexpr uint16_t FLAG_MASKED_HEADERS = 0x2000;
constexpr uint16_t FLAGS_REJECTED = FLAG_ENCRYPTED | FLAG_PATCHED | FLAG_STRONG_ENCRYPTION | FLAG_MASKED_HEADERS;

constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATE = 8;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // would not fit after << 24.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// All offsets are 64-bit so that offset + length cannot wrap on a 32-bit build.
bool Fits(uint64_t offset, uint64_t length, uint64_t limit)
{
    // The first test must come first: it keeps limit - offset from wrapping. Offset 90 and length
    // 20 against limit 100 fail, as only 10 bytes remain.
    return offset <= limit && length <= limit - offset;
}

// Walks an extra field; false when it is malformed or carries a ZIP64 record.
bool ExtraFieldAcceptable(const uint8_t* p, uint64_t length)
{
    // The field is a run of blocks, each a 2-byte id, a 2-byte length and that many payload bytes.
    // An empty field passes; one to three stray bytes at the end do not.
    uint64_t pos = 0;
    while (pos < length) {
        if (length - pos < 4) return false;
        uint16_t id = Get16(p + pos);
        uint16_t len = Get16(p + pos + 2);
        if (id == EXTRA_ZIP64) return false;
        pos += 4;
        // Tested after the 4 header bytes are skipped, so it compares with the payload room alone.
        // It also keeps pos <= length, without which length - pos above could wrap.
        if (len > length - pos) return false;
        pos += len;
    }
    return true;
}

}  // namespace

void CZipArchive::Reset()
{
    m_pData = nullptr;
    m_nSize = 0;
    m_vEntries.clear();
    m_mapIndex.clear();
}

bool CZipArchive::Open(const uint8_t* data, size_t size)
{
    // Clearing first means that a failed second Open does not leave the previous archive readable.
    Reset();
    if (!data || size < END_RECORD_SIZE) return false;
    const uint64_t total = size;

    // The end record is the last signature whose comment runs exactly to the
    // end of the buffer; the comment can be at most 64 KiB long.
    uint64_t endPos = 0;
    bool found = false;
    // A record of 22 bytes plus a comment of 65535 starts at most 65557 bytes before the end: a
    // 100000-byte buffer is searched down to 34443, a shorter one down to 0.
    uint64_t lowest = total > END_RECORD_SIZE + 0xFFFF ? total - END_RECORD_SIZE - 0xFFFF : 0;
    // The test runs before the decrement, so the body sees total - 22 first and lowest last, and
    // the unsigned pos never wraps inside it. A 22-byte buffer gets one pass, at 0.
    for (uint64_t pos = total - END_RECORD_SIZE + 1; pos-- > lowest;) {
        const uint8_t* p = data + pos;
        if (Get32(p) == SIG_END && pos + END_RECORD_SIZE + Get16(p + 20) == total) {
            endPos = pos;
            found = true;
            break;
        }
    }
    if (!found) return false;

    const uint8_t* e = data + endPos;
    uint16_t diskNo = Get16(e + 4);
    uint16_t cdDisk = Get16(e + 6);
    uint16_t diskEntries = Get16(e + 8);
    uint16_t entries = Get16(e + 10);
    uint32_t cdSize = Get32(e + 12);
    uint32_t cdOffset = Get32(e + 16);

    // ZIP64 archives announce themselves with saturated fields or a locator.
    if (diskNo == 0xFFFF || cdDisk == 0xFFFF || diskEntries == 0xFFFF || entries == 0xFFFF ||
        cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF)
        return false;
    if (endPos >= ZIP64_LOCATOR_SIZE && Get32(data + endPos - ZIP64_LOCATOR_SIZE) == SIG_ZIP64_LOCATOR)
        return false;
    // One disk only.
    if (diskNo != 0 || cdDisk != 0 || diskEntries != entries) return false;
    // The central directory sits between the data and the end record.
    if (!Fits(cdOffset, cdSize, endPos)) return false;

    // Set before ReadEntries, which reads through m_pData. It may fail with some entries already
    // added, hence the Reset below.
    m_pData = data;
    m_nSize = size;
    if (!ReadEntries(cdOffset, cdSize, entries)) {
        Reset();
        return false;
    }
    return true;
}

bool CZipArchive::ReadEntries(uint64_t cdOffset, uint64_t cdSize, uint32_t count)
{
    const uint8_t* data = m_pData;
    const uint64_t cdEnd = cdOffset + cdSize;
    // [start, end) of every local record with its data, to find overlaps.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    // Open refuses a count of 0xFFFF, so these reservations stay at 65534 elements or fewer.
    spans.reserve(count);
    m_vEntries.reserve(count);

    uint64_t pos = cdOffset;
    for (uint32_t i = 0; i < count; ++i) {
        // Bounds are checked twice: first the fixed 46 bytes, which hold the variable lengths,
        // then the record with those lengths added.
        if (!Fits(pos, CENTRAL_HEADER_SIZE, cdEnd)) return false;
        const uint8_t* c = data + pos;
        if (Get32(c) != SIG_CENTRAL) return false;
        uint16_t flags = Get16(c + 8);
        uint16_t method = Get16(c + 10);
        uint32_t crc = Get32(c + 16);
        uint32_t packed = Get32(c + 20);
        uint32_t unpacked = Get32(c + 24);
        uint16_t nameLen = Get16(c + 28);
        uint16_t extraLen = Get16(c + 30);
        uint16_t commentLen = Get16(c + 32);
        uint16_t startDisk = Get16(c + 34);
        uint32_t localOffset = Get32(c + 42);

        uint64_t recordLen = CENTRAL_HEADER_SIZE + nameLen + extraLen + commentLen;
        if (!Fits(pos, recordLen, cdEnd)) return false;
        if (flags & FLAGS_REJECTED) return false;
        if (method != METHOD_STORED && method != METHOD_DEFLATE) return false;
        if (packed == 0xFFFFFFFF || unpacked == 0xFFFFFFFF || localOffset == 0xFFFFFFFF ||
            startDisk == 0xFFFF)
            return false;
        if (startDisk != 0) return false;
        if (!ExtraFieldAcceptable(c + CENTRAL_HEADER_SIZE + nameLen, extraLen)) return false;
        if (unpacked > ZIP_MAX_ENTRY_SIZE) return false;
        if (method == METHOD_STORED && packed != unpacked) return false;
        if (nameLen == 0) return false;
        std::string name(reinterpret_cast<const char*>(c + CENTRAL_HEADER_SIZE), nameLen);
        if (name.find('\0') != std::string::npos) return false;

        // The local header must describe the same entry.
        if (!Fits(localOffset, LOCAL_HEADER_SIZE, cdOffset)) return false;
        const uint8_t* l = data + localOffset;
        if (Get32(l) != SIG_LOCAL) return false;
        uint16_t lFlags = Get16(l + 6);
        uint16_t lMethod = Get16(l + 8);
        uint32_t lCrc = Get32(l + 14);
        uint32_t lPacked = Get32(l + 18);
        uint32_t lUnpacked = Get32(l + 22);
        uint16_t lNameLen = Get16(l + 26);
        uint16_t lExtraLen = Get16(l + 28);
        if (lFlags != flags || lMethod != method) return false;
        // With a trailing data descriptor the local fields may be left zero.
        bool deferred = (flags & FLAG_DESCRIPTOR) && lCrc == 0 && lPacked == 0 && lUnpacked == 0;
        if (!deferred && (lCrc != crc || lPacked != packed || lUnpacked != unpacked)) return false;
        if (lNameLen != nameLen) return false;
        uint64_t headerLen = LOCAL_HEADER_SIZE + lNameLen + lExtraLen;
        if (!Fits(localOffset, headerLen, cdOffset)) return false;
        if (name.compare(0, name.size(), reinterpret_cast<const char*>(l + LOCAL_HEADER_SIZE), lNameLen) != 0)
            return false;
        if (!ExtraFieldAcceptable(l + LOCAL_HEADER_SIZE + lNameLen, lExtraLen)) return false;
        // Uses the local extra length, which may differ from the directory's. A header at 0 with a
        // 5-byte name and no extra field puts the data at 35.
        uint64_t dataOffset = localOffset + headerLen;
        if (!Fits(dataOffset, packed, cdOffset)) return false;

        // The size before push_back is the index this entry is about to get. The name is copied
        // into the map here, so this must precede the move below.
        if (!m_mapIndex.emplace(name, m_vEntries.size()).second) return false;  // duplicate
        spans.emplace_back(localOffset, dataOffset + packed);
        Entry entry;
        entry.name = std::move(name);
        entry.method = method;
        entry.crc = crc;
        entry.packedSize = packed;
        entry.size = unpacked;
        entry.dataOffset = dataOffset;
        m_vEntries.push_back(std::move(entry));
        pos += recordLen;
    }
    // The directory must be exactly the records it announces.
    if (pos != cdEnd) return false;

    // Once sorted by start, comparing neighbours is enough. [0, 40) and [40, 90) pass because ends
    // are exclusive; [0, 40) and [39, 90) fail.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return false;
    return true;
}

size_t CZipArchive::EntryCount() const { return m_vEntries.size(); }

std::vector<std::string> CZipArchive::Names() const
{
    std::vector<std::string> names;
    names.reserve(m_vEntries.size());
    for (const Entry& e : m_vEntries) names.push_back(e.name);
    return names;
}

bool CZipArchive::Extract(const std::string& name, std::vector<uint8_t>& out) const
{
    // Cleared up front and filled only by the final swap, so every failure leaves out empty.
    out.clear();
    // Only root entries: the skin folder is always empty.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    auto it = m_mapIndex.find(name);
    if (it == m_mapIndex.end()) return false;
    const Entry& e = m_vEntries[it->second];
    const uint8_t* src = m_pData + e.dataOffset;

    std::vector<uint8_t> buf;
    if (e.method == METHOD_STORED) {
        buf.assign(src, src + e.size);
    } else {
        // One byte of room beyond the declared size shows a stream that is longer.
        buf.resize(size_t(e.size) + 1);
        z_stream zs{};
        // Negative window bits select raw deflate, the form zip entries use, with no zlib header
        // or trailer.
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
        zs.next_in = const_cast<Bytef*>(src);
        zs.avail_in = e.packedSize;
        zs.next_out = buf.data();
        zs.avail_out = uInt(buf.size());
        int rc = inflate(&zs, Z_FINISH);
        uLong produced = zs.total_out;
        uInt leftIn = zs.avail_in;
        inflateEnd(&zs);
        // The stream must end, give exactly the declared size and use up its input. With 10
        // declared, an 11-byte stream fills the spare byte and fails on produced; a longer one
        // never reaches Z_STREAM_END.
        if (rc != Z_STREAM_END || produced != e.size || leftIn != 0) return false;
        buf.resize(e.size);
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    // An empty vector may give a null data(), which crc32 treats as a request for its start value,
    // so an empty entry keeps the initial CRC.
    if (!buf.empty()) crc = crc32(crc, buf.data(), uInt(buf.size()));
    if (uint32_t(crc) != e.crc) return false;
    out.swap(buf);
    return true;
}

}  // namespace toolkit
