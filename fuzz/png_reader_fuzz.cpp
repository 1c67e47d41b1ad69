// Any buffer must read or be refused without faults; a picture that reads has
// exactly its width times height pixels, within the side limit.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "toolkit/resource/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy so that ASan sees every read past the end.
    std::vector<uint8_t> copy(data, data + size);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!toolkit::ReadPng(copy.data(), copy.size(), w, h, px)) {
        if (!px.empty() || w || h) abort();
        return 0;
    }
    if (!w || !h || w > toolkit::PNG_MAX_SIDE || h > toolkit::PNG_MAX_SIDE || px.size() != size_t(w) * h) abort();
    return 0;
}
