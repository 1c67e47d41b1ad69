#pragma once
// One catalogue document, bytes in, records out. Portable (no windows.h) so
// the native build can fuzz it: the catalogue comes from outside the system.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "recsoft.h"

// No product needs more than a handful of attributes.
constexpr int REC_SOFT_MAX_ATTRIBUTES = 64;

struct RecSoftDocument {
    bool bHasRuleVersion = false;
    std::wstring ruleVersion;
    std::vector<RecSoftInfo> products;  // the kept ones, in file order
};

using InstalledTest = std::function<bool(const RegRule& reg, int32_t SoftId)>;

// Parses the bytes of a catalogue file as the file loader would see them.
// Products for which isInstalled answers true are dropped. False when the
// document is not well-formed, nests or carries attributes beyond the limits,
// or has no top-level Products element; out is then left as it was.
bool ParseRecSoftDocument(const char* data, size_t size, const InstalledTest& isInstalled,
                          RecSoftDocument& out);

// UTF-8 to UTF-16 on a 16-bit wchar_t, to UTF-32 on a 32-bit one. Each
// ill-formed sequence becomes one U+FFFD.
std::wstring Utf8ToWide(const char* s);

// Leading white space, an optional sign, then digits up to the first other
// character; 0 without digits. Saturates at the 32-bit limits.
int32_t ParseDecimal(const char* s);
