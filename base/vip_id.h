#pragma once
// The "vipid" identifier carried by the setup program's file name.
// Portable: no windows.h.
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The text strictly between the last "_" and the last ".exe" of the whole path
// (folders included, case-sensitive). No value when either is missing or the
// "_" does not lie before the ".exe"; an empty value for "setup_.exe".
inline std::optional<std::wstring> VipIdFromModuleName(std::wstring_view path)
{
    const size_t underscore = path.rfind(L'_');
    const size_t exe = path.rfind(L".exe");
    if (underscore == std::wstring_view::npos || exe == std::wstring_view::npos || underscore >= exe)
        return std::nullopt;
    return std::wstring(path.substr(underscore + 1, exe - underscore - 1));
}

}  // namespace base
