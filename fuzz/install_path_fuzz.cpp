// The install location rules on arbitrary texts: the drive-string reader must
// stay inside its room, and the path rules keep their shapes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "plugin/ui/install_path_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes per character, as the system's UTF-16 would give them.
    std::vector<wchar_t> chars(size / 2);
    for (size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));

    // Exactly the characters, no terminator behind them: ASan sees any overread.
    wchar_t* room = static_cast<wchar_t*>(std::malloc((chars.size() ? chars.size() : 1) * sizeof(wchar_t)));
    if (!chars.empty())
        std::memcpy(room, chars.data(), chars.size() * sizeof(wchar_t));
    std::wstring letters = DriveLettersFromStrings(room, chars.size());
    std::free(room);
    if (letters.size() > chars.size())
        std::abort();

    std::wstring text(chars.begin(), chars.end());
    std::wstring checked = text;
    bool bOk = CheckDriveLetterText(checked, letters);
    if (checked.size() != text.size() || (bOk && letters.find(checked[0]) == std::wstring::npos))
        std::abort();
    if (text.size() > 1 && checked.compare(1, std::wstring::npos, text, 1, std::wstring::npos) != 0)
        std::abort();

    std::vector<std::wstring> folders = PathChainFolders(text);
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].size() > text.size() || text.compare(0, folders[i].size(), folders[i]) != 0)
            std::abort();
        if (i && folders[i].size() <= folders[i - 1].size())
            std::abort();
    }

    if (BuildDefaultInstallPath(text).size() > DEFAULT_PATH_SIZE - 1)
        std::abort();
    (void)HasDrivePathForm(text);
    if (PassesPathRules(text) && (text.size() > INSTALL_PATH_TEXT_SIZE - 1 || !HasDrivePathForm(text) || NamesDevice(text)))
        std::abort();
    std::wstring start;
    if (StartFolderFrom(true, text, std::wstring(), start) && start.size() > INSTALL_PATH_TEXT_SIZE - 1)
        std::abort();

    if (size >= 5 * sizeof(int32_t)) {
        int32_t v[5];
        std::memcpy(v, data, sizeof(v));
        (void)IsInDropDownHitArea(v[0], v[1], v[2], v[3], v[4], v[0] ^ v[1]);
    }
    return 0;
}
