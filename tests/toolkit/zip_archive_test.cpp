/*
 * Builds zip archives in memory, damages them by patching header bytes, and checks that
 * CZipArchive accepts the sound ones and refuses the others. BuildZip serialises a list of entries
 * and reports where each record starts in a Layout; the patches add the L_, C_ and E_ field
 * offsets to those starts to reach one field. Damage visible from the headers has to fail Open,
 * while damage that shows only when the data is unpacked or checksummed has to fail Extract for
 * that entry and leave its neighbours readable. The patches depend on the writer's field order and
 * on the order and names of the base entries.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

#include "toolkit/resource/zip_archive.h"

using toolkit::CZipArchive;
using Bytes = std::vector<uint8_t>;

namespace {

// A small zip writer, so that every damaged archive below differs from a
// known-good one by a few patched bytes.
struct TestEntry {
    std::string name;
    std::string content;
    uint16_t method;     // 0 stored, 8 deflate
    Bytes extra;         // written into the local and the central header
};

// Offsets count from the start of the buffer, and local[i] and central[i] belong to entries[i]
// given to BuildZip. They hold only while patches overwrite bytes in place; an insertion would
// shift what follows it.
struct Layout {
    std::vector<size_t> local;    // offset of each local header
    std::vector<size_t> central;  // offset of each central header
    size_t end = 0;               // offset of the end record
};

// Zip fields are little-endian, so the low byte goes first: 0x0506 is stored as 06 05. The Put
// functions overwrite existing bytes without a range check; the caller keeps the whole field
// inside the buffer.
void Put16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t at)
{
    // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Append16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Append32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
void AppendBytes(Bytes& b, const void* p, size_t n)
{
    const uint8_t* s = static_cast<const uint8_t*>(p);
    b.insert(b.end(), s, s + n);
}

Bytes RawDeflate(const std::string& in)
{
    z_stream zs{};
    // Negative window bits make zlib emit a bare deflate stream without its own header and
    // trailer, which is the form a zip entry holds. EXPECT is used because gtest's ASSERT macros
    // need a function returning void.
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size, so one Z_FINISH call can consume all input and reach
    // Z_STREAM_END without a loop that grows the buffer.
    Bytes out(deflateBound(&zs, uLong(in.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case; trimming it to total_out matters because BuildZip
    // takes the packed size from data.size().
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

uint32_t Crc(const std::string& s)
{
    // The inner call with Z_NULL returns zlib's starting value. The sum runs over the uncompressed
    // content, for deflated entries too, as the zip format requires.
    return uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// Writes the local records with their data, then the central directory, then the end record.
// Sizes, CRC, name and extra field go into both headers from the same values, so an unpatched
// archive agrees with itself. Lengths are cut to the field width without a check, so names, extra
// fields and the entry count must fit 16 bits.
Bytes BuildZip(const std::vector<TestEntry>& entries, Layout* layout = nullptr)
{
    Bytes zip;
    Layout lay;
    std::vector<Bytes> packed;
    for (const TestEntry& e : entries) {
        // Only method 8 is compressed; for any other value the content is written as it is. An
        // empty stored entry adds no data bytes, so its local record ends right after the name and
        // extra field.
        Bytes data = e.method == 8 ? RawDeflate(e.content) : Bytes(e.content.begin(), e.content.end());
        lay.local.push_back(zip.size());
        Append32(zip, 0x04034b50);
        Append16(zip, 20);
        Append16(zip, 0);
        Append16(zip, e.method);
        Append16(zip, 0);
        Append16(zip, 0x5021);
        Append32(zip, Crc(e.content));
        Append32(zip, uint32_t(data.size()));
        Append32(zip, uint32_t(e.content.size()));
        Append16(zip, uint16_t(e.name.size()));
        Append16(zip, uint16_t(e.extra.size()));
        AppendBytes(zip, e.name.data(), e.name.size());
        AppendBytes(zip, e.extra.data(), e.extra.size());
        AppendBytes(zip, data.data(), data.size());
        // The directory loop needs the packed size again. One push per entry keeps packed[i] in
        // step with entries[i].
        packed.push_back(std::move(data));
    }
    size_t cdStart = zip.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TestEntry& e = entries[i];
        lay.central.push_back(zip.size());
        Append32(zip, 0x02014b50);
        Append16(zip, 20);
        Append16(zip, 20);
        Append16(zip, 0);
        Append16(zip, e.method);
        Append16(zip, 0);
        Append16(zip, 0x5021);
        Append32(zip, Crc(e.content));
        Append32(zip, uint32_t(packed[i].size()));
        Append32(zip, uint32_t(e.content.size()));
        Append16(zip, uint16_t(e.name.size()));
        Append16(zip, uint16_t(e.extra.size()));
        Append16(zip, 0);
        Append16(zip, 0);
        Append16(zip, 0);
        Append32(zip, 0);
        // This offset is the directory's only link to the local record. The "ZIP64 offset marker"
        // and "local header offset past the data" cases break it.
        Append32(zip, uint32_t(lay.local[i]));
        AppendBytes(zip, e.name.data(), e.name.size());
        AppendBytes(zip, e.extra.data(), e.extra.size());
    }
    // Measured before the end record is appended, so it covers the central headers alone. The
    // table expects a value one byte off in either direction to be refused.
    size_t cdSize = zip.size() - cdStart;
    lay.end = zip.size();
    Append32(zip, 0x06054b50);
    Append16(zip, 0);
    Append16(zip, 0);
    Append16(zip, uint16_t(entries.size()));
    Append16(zip, uint16_t(entries.size()));
    Append32(zip, uint32_t(cdSize));
    Append32(zip, uint32_t(cdStart));
    Append16(zip, 0);
    if (layout) *layout = lay;
    return zip;
}

// An extended-timestamp extra field (id 0x5455), as common zip writers add.
const Bytes TIMESTAMP_EXTRA = {0x55, 0x54, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x5f};

// The damage table addresses these entries by index and by name length. "a.xml" has to stay first,
// deflated and with an extra field, because patches find that field at C_NAME + 5; "b.txt" has to
// stay stored and of equal name length, so that one name can be copied over the other.
std::vector<TestEntry> BaseEntries()
{
    std::string xml;
    // Forty nearly equal lines give deflate enough repetition to work on, and the non-ASCII bytes
    // show that content comes back byte for byte.
    for (int i = 0; i < 40; ++i) xml += "<Label name=\"lb" + std::to_string(i) + "\" text=\"\xE5\xAE\x89\xE8\xA3\x85\"/>\n";
    return {
        {"a.xml", xml, 8, TIMESTAMP_EXTRA},
        {"b.txt", "stored bytes, kept as they are", 0, {}},
        {"C.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x7f'), 8, {}},
        {"empty.bin", "", 0, {}},
    };
}

// Layout fields used by the patches.
constexpr size_t L_FLAGS = 6, L_METHOD = 8, L_CRC = 14, L_PACKED = 18, L_SIZE = 22, L_NAME = 30;
// Each offset is the sum of the widths BuildZip appends before that field: C_CRC is 4 + 6 * 2 =
// 16. The central header has one more 16-bit field near its start, so its flags, method, CRC and
// sizes lie two bytes further than in the local header.
constexpr size_t C_FLAGS = 8, C_METHOD = 10, C_CRC = 16, C_PACKED = 20, C_SIZE = 24, C_EXTRA_LEN = 30,
                 C_COMMENT_LEN = 32, C_DISK = 34, C_OFFSET = 42, C_NAME = 46;
// E_COMMENT_LEN is the last field, so an end record without a comment is 20 + 2 = 22 bytes long.
// Other tests count back from the end of the buffer with that size.
constexpr size_t E_DISK = 4, E_DISK_ENTRIES = 8, E_ENTRIES = 10, E_CD_SIZE = 12, E_CD_OFFSET = 16,
                 E_COMMENT_LEN = 20;

}  // namespace

TEST(ZipArchive, ReadsEveryEntryOfAValidArchive)
{
    std::vector<TestEntry> entries = BaseEntries();
    Bytes zip = BuildZip(entries);
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    ASSERT_EQ(archive.EntryCount(), entries.size());
    std::vector<std::string> names = archive.Names();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Names has to return the entries in directory order, which is the order BuildZip was
        // given.
        EXPECT_EQ(names[i], entries[i].name);
        Bytes out;
        ASSERT_TRUE(archive.Extract(entries[i].name, out)) << entries[i].name;
        EXPECT_EQ(std::string(out.begin(), out.end()), entries[i].content) << entries[i].name;
    }
}

TEST(ZipArchive, LooksNamesUpExactlyAtTheRoot)
{
    Bytes zip = BuildZip(BaseEntries());
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    // The buffer starts filled so that the first failed lookup proves Extract clears its output
    // instead of leaving old bytes behind.
    Bytes out{1, 2, 3};
    for (const char* name : {"A.xml", "c.png", "a.xml ", "/a.xml", "./a.xml", "", "missing.png"}) {
        EXPECT_FALSE(archive.Extract(name, out)) << name;
        EXPECT_TRUE(out.empty()) << name;
    }
    EXPECT_TRUE(archive.Extract("C.png", out));
}

TEST(ZipArchive, NothingBeforeOpenOrAfterAFailedOpen)
{
    CZipArchive archive;
    Bytes out;
    EXPECT_EQ(archive.EntryCount(), 0u);
    EXPECT_FALSE(archive.Extract("a.xml", out));

    Bytes zip = BuildZip(BaseEntries());
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    Bytes bad = zip;
    // With no archive comment the end record is the last 22 bytes, so this zeroes its signature.
    Put32(bad, bad.size() - 22, 0);  // no end record any more
    // The same object held a valid archive a moment ago. A failed Open must drop those entries
    // too, which the next three checks confirm.
    EXPECT_FALSE(archive.Open(bad.data(), bad.size()));
    EXPECT_EQ(archive.EntryCount(), 0u);
    EXPECT_TRUE(archive.Names().empty());
    EXPECT_FALSE(archive.Extract("a.xml", out));
    EXPECT_FALSE(archive.Open(nullptr, 100));
}

TEST(ZipArchive, EveryTruncationIsRefused)
{
    Bytes zip = BuildZip(BaseEntries());
    // The longest prefix lacks just the last byte, the high half of the comment length, so even an
    // end record one byte short has to be refused.
    for (size_t n = 0; n < zip.size(); ++n) {
        CZipArchive archive;
        EXPECT_FALSE(archive.Open(zip.data(), n)) << "prefix of " << n << " bytes";
    }
}

// One row of the damage table. The patch receives a fresh base archive and its layout, and changes
// bytes in place.
struct Damage {
    const char* what;
    std::function<void(Bytes&, const Layout&)> patch;
    // Empty: Open must refuse. Otherwise Open succeeds and this entry must not extract.
    const char* entryThatFails;
};

// gtest finds this by argument-dependent lookup and prints the description; without it a failing
// parameter would be shown as a dump of raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class ZipDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ZipDamage, IsRefused)
{
    Layout lay;
    Bytes zip = BuildZip(BaseEntries(), &lay);
    GetParam().patch(zip, lay);
    CZipArchive archive;
    const char* entry = GetParam().entryThatFails;
    if (!entry) {
        EXPECT_FALSE(archive.Open(zip.data(), zip.size())) << GetParam().what;
        return;
    }
    // Open must succeed here: a refusal would mean the damage was caught at another stage than the
    // row states, and Extract would go untested.
    ASSERT_TRUE(archive.Open(zip.data(), zip.size())) << GetParam().what;
    Bytes out;
    EXPECT_FALSE(archive.Extract(entry, out)) << GetParam().what;
    EXPECT_TRUE(out.empty());
    // The other entries stay readable.
    for (const std::string& n : archive.Names())
        if (n != entry) {
            // Reusing the same buffer and archive also shows that a failed Extract does not spoil
            // later ones.
            EXPECT_TRUE(archive.Extract(n, out)) << n;
        }
}

// Entry 0 "a.xml" deflate with extra field, 1 "b.txt" stored, 2 "C.png" deflate, 3 "empty.bin" stored.
INSTANTIATE_TEST_SUITE_P(Table, ZipDamage, ::testing::Values(
    Damage{"end record signature", [](Bytes& z, const Layout& l) { z[l.end] = 'X'; }, nullptr},
    Damage{"comment length past the end",
           [](Bytes& z, const Layout& l) { Put16(z, l.end + E_COMMENT_LEN, 1); }, nullptr},
    Damage{"directory offset past the buffer",
           [](Bytes& z, const Layout& l) { Put32(z, l.end + E_CD_OFFSET, uint32_t(z.size() + 10)); }, nullptr},
    Damage{"directory offset + size wraps at 32 bits",
           [](Bytes& z, const Layout& l) {
               // 0xFFFFFF00 + 0x200 is 0x100000100, which cut to 32 bits is 0x100. A sum taken in
               // 32 bits would look as if it lay inside the buffer.
               Put32(z, l.end + E_CD_OFFSET, 0xFFFFFF00u);
               Put32(z, l.end + E_CD_SIZE, 0x00000200u);
           }, nullptr},
    Damage{"directory size one short",
           [](Bytes& z, const Layout& l) { Put32(z, l.end + E_CD_SIZE, Get32(z, l.end + E_CD_SIZE) - 1); }, nullptr},
    Damage{"directory size one long",
           [](Bytes& z, const Layout& l) { Put32(z, l.end + E_CD_SIZE, Get32(z, l.end + E_CD_SIZE) + 1); }, nullptr},
    Damage{"more entries announced than present",
           [](Bytes& z, const Layout& l) { Put16(z, l.end + E_ENTRIES, 5); Put16(z, l.end + E_DISK_ENTRIES, 5); },
           nullptr},
    Damage{"fewer entries announced than present",
           [](Bytes& z, const Layout& l) { Put16(z, l.end + E_ENTRIES, 3); Put16(z, l.end + E_DISK_ENTRIES, 3); },
           nullptr},
    Damage{"second disk", [](Bytes& z, const Layout& l) { Put16(z, l.end + E_DISK, 1); }, nullptr},
    Damage{"ZIP64 entry count marker",
           [](Bytes& z, const Layout& l) { Put16(z, l.end + E_ENTRIES, 0xFFFF); Put16(z, l.end + E_DISK_ENTRIES, 0xFFFF); },
           nullptr},
    Damage{"ZIP64 locator before the end record",
           [](Bytes& z, const Layout& l) { Put32(z, l.end - 20, 0x07064b50); }, nullptr},
    Damage{"ZIP64 size marker",
           [](Bytes& z, const Layout& l) {
               // Both headers get the same value, so the refusal cannot come from a mismatch
               // between them. Many rows below patch in pairs for this reason.
               Put32(z, l.central[1] + C_PACKED, 0xFFFFFFFF);
               Put32(z, l.local[1] + L_PACKED, 0xFFFFFFFF);
           }, nullptr},
    Damage{"ZIP64 offset marker",
           [](Bytes& z, const Layout& l) { Put32(z, l.central[2] + C_OFFSET, 0xFFFFFFFF); }, nullptr},
    Damage{"ZIP64 extra field",
           [](Bytes& z, const Layout& l) { Put16(z, l.central[0] + C_NAME + 5, 0x0001); }, nullptr},
    Damage{"extra field runs past its block",
           [](Bytes& z, const Layout& l) { Put16(z, l.central[0] + C_NAME + 5 + 2, 6); }, nullptr},
    Damage{"central header signature",
           [](Bytes& z, const Layout& l) { z[l.central[2]] = 'Q'; }, nullptr},
    Damage{"file comment runs past the directory",
           [](Bytes& z, const Layout& l) { Put16(z, l.central[3] + C_COMMENT_LEN, 1); }, nullptr},
    Damage{"entry on another disk", [](Bytes& z, const Layout& l) { Put16(z, l.central[1] + C_DISK, 1); }, nullptr},
    Damage{"local header offset past the data",
           [](Bytes& z, const Layout& l) { Put32(z, l.central[3] + C_OFFSET, uint32_t(l.central[0] - 4)); }, nullptr},
    Damage{"local header signature", [](Bytes& z, const Layout& l) { z[l.local[1] + 1] = 0; }, nullptr},
    Damage{"local method disagrees", [](Bytes& z, const Layout& l) { Put16(z, l.local[0] + L_METHOD, 0); }, nullptr},
    Damage{"local size disagrees",
           [](Bytes& z, const Layout& l) { Put32(z, l.local[2] + L_SIZE, Get32(z, l.local[2] + L_SIZE) + 1); }, nullptr},
    Damage{"local CRC disagrees", [](Bytes& z, const Layout& l) { z[l.local[1] + L_CRC] ^= 1; }, nullptr},
    Damage{"local name disagrees", [](Bytes& z, const Layout& l) { z[l.local[1] + L_NAME] = 'B'; }, nullptr},
    Damage{"local flags disagree", [](Bytes& z, const Layout& l) { Put16(z, l.local[1] + L_FLAGS, 2); }, nullptr},
    Damage{"packed data runs into the directory",
           [](Bytes& z, const Layout& l) {
               // The last local record is a 30-byte header plus the 9-byte name "empty.bin", so
               // big is 39. Its data would start exactly at the directory, and 39 bytes from there
               // lie wholly outside the data area. Both sizes are set because a stored entry needs
               // them equal.
               uint32_t big = uint32_t(l.central[0] - l.local[3]);
               Put32(z, l.central[3] + C_PACKED, big); Put32(z, l.central[3] + C_SIZE, big);
               Put32(z, l.local[3] + L_PACKED, big); Put32(z, l.local[3] + L_SIZE, big);
           }, nullptr},
    Damage{"encrypted entry",
           [](Bytes& z, const Layout& l) { Put16(z, l.central[1] + C_FLAGS, 1); Put16(z, l.local[1] + L_FLAGS, 1); },
           nullptr},
    Damage{"strong encryption",
           [](Bytes& z, const Layout& l) { Put16(z, l.central[2] + C_FLAGS, 0x41); Put16(z, l.local[2] + L_FLAGS, 0x41); },
           nullptr},
    Damage{"unsupported method (bzip2)",
           [](Bytes& z, const Layout& l) { Put16(z, l.central[2] + C_METHOD, 12); Put16(z, l.local[2] + L_METHOD, 12); },
           nullptr},
    Damage{"stored entry whose sizes differ",
           [](Bytes& z, const Layout& l) { Put32(z, l.central[1] + C_SIZE, 3); Put32(z, l.local[1] + L_SIZE, 3); },
           nullptr},
    Damage{"declared size over the cap",
           [](Bytes& z, const Layout& l) {
               // One byte over the limit is refused from the declared size alone; the packed
               // stream is still the small original.
               Put32(z, l.central[0] + C_SIZE, toolkit::ZIP_MAX_ENTRY_SIZE + 1);
               Put32(z, l.local[0] + L_SIZE, toolkit::ZIP_MAX_ENTRY_SIZE + 1);
           }, nullptr},
    Damage{"duplicate name",
           [](Bytes& z, const Layout& l) {  // "a.xml" becomes "b.txt"
               // Both names are five bytes long, so the copy fits without moving anything, and
               // patching both headers keeps them in agreement.
               std::memcpy(&z[l.central[0] + C_NAME], "b.txt", 5);
               std::memcpy(&z[l.local[0] + L_NAME], "b.txt", 5);
           }, nullptr},
    Damage{"NUL inside a name",
           [](Bytes& z, const Layout& l) { z[l.central[1] + C_NAME + 1] = 0; z[l.local[1] + L_NAME + 1] = 0; }, nullptr},
    Damage{"overlapping entries",
           [](Bytes& z, const Layout& l) {
               // The stored entry's data is stretched over the next local record.
               uint32_t span = uint32_t(l.local[2] + 40 - (l.local[1] + L_NAME + 5));
               // The data of "b.txt" starts 35 bytes into its record and is 30 bytes long, so the
               // next record starts at 65 and span is 65 + 40 - 35 = 70. The entry then covers its
               // own 30 bytes and 40 of "C.png", yet stays clear of the directory, so only the
               // overlap is left to object to.
               Put32(z, l.central[1] + C_PACKED, span); Put32(z, l.central[1] + C_SIZE, span);
               Put32(z, l.local[1] + L_PACKED, span); Put32(z, l.local[1] + L_SIZE, span);
           }, nullptr},
    Damage{"CRC wrong in both headers",
           [](Bytes& z, const Layout& l) { z[l.central[2] + C_CRC] ^= 0x80; z[l.local[2] + L_CRC] ^= 0x80; }, "C.png"},
    Damage{"stored CRC wrong in both headers",
           [](Bytes& z, const Layout& l) { z[l.central[1] + C_CRC + 3] ^= 1; z[l.local[1] + L_CRC + 3] ^= 1; }, "b.txt"},
    Damage{"inflates to more than declared",
           [](Bytes& z, const Layout& l) {
               // Declared one byte short: the stream still has output left when the declared size
               // is full, and Extract must fail instead of returning a truncated result.
               uint32_t s = Get32(z, l.central[0] + C_SIZE) - 1;
               Put32(z, l.central[0] + C_SIZE, s); Put32(z, l.local[0] + L_SIZE, s);
           }, "a.xml"},
    Damage{"inflates to less than declared",
           [](Bytes& z, const Layout& l) {
               // Declared one byte long: the stream ends early, and the missing byte must not be
               // padded or ignored.
               uint32_t s = Get32(z, l.central[2] + C_SIZE) + 1;
               Put32(z, l.central[2] + C_SIZE, s); Put32(z, l.local[2] + L_SIZE, s);
           }, "C.png"},
    Damage{"deflate stream damaged",
           [](Bytes& z, const Layout& l) { z[l.local[2] + L_NAME + 5] = 0xFF; }, "C.png"},
    Damage{"deflate stream cut short",
           [](Bytes& z, const Layout& l) {
               // Two bytes fewer remove the end of the stream. They stay in the buffer as a gap
               // before the next local header, which Open has to tolerate for this row to reach
               // Extract.
               uint32_t p = Get32(z, l.central[0] + C_PACKED) - 2;
               Put32(z, l.central[0] + C_PACKED, p); Put32(z, l.local[0] + L_PACKED, p);
           }, "a.xml"}),
    [](const ::testing::TestParamInfo<Damage>& param) {
        // gtest allows only letters, digits and underscores in these names, and they must be
        // unique: "second disk" becomes "second_disk". Two descriptions that differ only in
        // punctuation would collide.
        std::string n;
        for (const char* p = param.param.what; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
        return n;
    });

TEST(ZipArchive, InflatedSizeIsCapped)
{
    // A bomb: 17 MB of zeros packs into a few kilobytes.
    std::string zeros(toolkit::ZIP_MAX_ENTRY_SIZE + 1024 * 1024, '\0');
    Layout lay;
    Bytes honest = BuildZip({{"bomb", zeros, 8, {}}, {"ok", "fine", 8, {}}}, &lay);
    CZipArchive archive;
    EXPECT_FALSE(archive.Open(honest.data(), honest.size())) << "declared size over the cap";

    // The same stream claiming to be small must stop at its declared size.
    Bytes lying = honest;
    // The packed size keeps its true value, so the whole stream is available and only the declared
    // output size of 4096 can stop the inflation.
    Put32(lying, lay.central[0] + C_SIZE, 4096);
    Put32(lying, lay.local[0] + L_SIZE, 4096);
    ASSERT_TRUE(archive.Open(lying.data(), lying.size()));
    Bytes out;
    EXPECT_FALSE(archive.Extract("bomb", out));
    // The neighbour is read through the same archive and buffer right after the failure, so
    // nothing of the aborted inflation may linger.
    EXPECT_TRUE(archive.Extract("ok", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "fine");

    // Right at the cap is still fine.
    std::string atCap(toolkit::ZIP_MAX_ENTRY_SIZE, 'z');
    // Together with the "declared size over the cap" row this pins the limit as inclusive: the cap
    // itself passes and one byte more does not.
    Bytes full = BuildZip({{"big", atCap, 8, {}}});
    ASSERT_TRUE(archive.Open(full.data(), full.size()));
    ASSERT_TRUE(archive.Extract("big", out));
    EXPECT_EQ(out.size(), atCap.size());
}

TEST(ZipArchive, AcceptsAnArchiveCommentThatRunsToTheEnd)
{
    Bytes zip = BuildZip(BaseEntries());
    // The comment contains the end record's own signature. A search from the back meets it first,
    // but only 9 bytes follow from there, fewer than the 22 a record needs, so the search has to
    // go on to the real one.
    const std::string comment = "built PK\x05\x06 note";
    // The length field is the last two bytes only until the comment is appended, so it is set
    // first, here to 15.
    Put16(zip, zip.size() - 2, uint16_t(comment.size()));
    zip.insert(zip.end(), comment.begin(), comment.end());
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    EXPECT_EQ(archive.EntryCount(), 4u);
}

TEST(ZipArchive, DataDescriptorEntriesTakeTheDirectoryValues)
{
    // Streaming writers leave CRC and sizes zero in the local header (flag 3)
    // and put them after the data; the directory then is the only source.
    Layout lay;
    Bytes zip = BuildZip(BaseEntries(), &lay);
    // One deflated and one stored entry, so both ways of reading data have to work with sizes
    // taken from the directory.
    for (size_t i : {size_t(0), size_t(1)}) {
        // The flag is set in both headers because differing flags are refused. No descriptor is
        // written after the data, so Open has to accept these entries without one.
        Put16(zip, lay.central[i] + C_FLAGS, 0x0008);
        Put16(zip, lay.local[i] + L_FLAGS, 0x0008);
        Put32(zip, lay.local[i] + L_CRC, 0);
        Put32(zip, lay.local[i] + L_PACKED, 0);
        Put32(zip, lay.local[i] + L_SIZE, 0);
    }
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(zip.data(), zip.size()));
    Bytes out;
    EXPECT_TRUE(archive.Extract("a.xml", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), BaseEntries()[0].content);
    EXPECT_TRUE(archive.Extract("b.txt", out));

    // Values that are given must still agree.
    Put32(zip, lay.local[1] + L_SIZE, 7);
    EXPECT_FALSE(archive.Open(zip.data(), zip.size()));
}
