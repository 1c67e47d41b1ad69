// Any buffer must open or be refused without faults; every entry of an archive
// that opens must extract or be refused, never beyond its declared size.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "toolkit/resource/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy so that ASan sees every read past the end.
    std::vector<uint8_t> copy(data, data + size);
    toolkit::CZipArchive zip;
    if (!zip.Open(copy.data(), copy.size())) {
        if (zip.EntryCount() != 0) abort();
        return 0;
    }
    if (zip.Names().size() != zip.EntryCount()) abort();
    std::vector<uint8_t> out;
    for (const std::string& name : zip.Names()) {
        bool ok = zip.Extract(name, out);
        if (ok ? out.size() > toolkit::ZIP_MAX_ENTRY_SIZE : !out.empty()) abort();
    }
    return 0;
}
