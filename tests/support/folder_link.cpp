/*
 * Makes and removes folder links by running ln and rm through the Unix shell. CFolderLink
 * translates both paths, RunUnix starts the command and polls for the file that carries its exit
 * code, and the attributes then confirm the link. Failures travel as text, with the empty text for
 * success. m_unixLink is filled only after ln succeeds, and that is what tells the destructor
 * there is something to remove.
 */
#include "support/folder_link.h"
#include <windows.h>
#include <vector>

namespace {
typedef char*(__cdecl* PFN_UNIX_NAME)(const wchar_t*);
typedef wchar_t*(__cdecl* PFN_DOS_NAME)(const char*);

// Looked up at run time because only Wine has these exports; elsewhere the null leads the path
// helpers to return empty text.
FARPROC WineExport(const char* name)
{
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    return k ? GetProcAddress(k, name) : nullptr;
}

// The Unix path of a Windows path; empty when not under Wine.
std::string UnixPath(const std::wstring& path)
{
    auto fn = reinterpret_cast<PFN_UNIX_NAME>(reinterpret_cast<void*>(WineExport("wine_get_unix_file_name")));
    if (!fn) return std::string();
    char* unix = fn(path.c_str());
    if (!unix) return std::string();
    std::string out = unix;
    // Wine hands the string over on the process heap, so it is copied first and then freed there.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

std::wstring DosPath(const char* unix)
{
    auto fn = reinterpret_cast<PFN_DOS_NAME>(reinterpret_cast<void*>(WineExport("wine_get_dos_file_name")));
    if (!fn) return std::wstring();
    wchar_t* dos = fn(unix);
    if (!dos) return std::wstring();
    std::wstring out = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return out;
}

std::wstring Widen(const std::string& s)
{
    // The explicit length keeps the terminator out of the count, so the string gets exactly its
    // own characters.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), int(s.size()), &w[0], n);
    return w;
}

std::string Narrow(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// One argument as the command-line parser splits it back out.
std::wstring Quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are held back because their meaning depends on what follows. Before a quote
        // they are doubled and one more escapes the quote, so one backslash and a quote become
        // three backslashes and a quote; before other characters they stay as they are.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

// Runs a Unix command and waits for it; the empty text on success.
std::string RunUnix(const std::vector<std::string>& command)
{
    std::wstring shell = DosPath("/bin/sh");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static unsigned s_serial = 0;
    // The process id and the serial keep apart the markers of parallel programs and of successive
    // calls.
    std::wstring marker = std::wstring(temp) + L"qx_unix_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                          std::to_wstring(++s_serial) + L".done";
    std::string unixMarker = UnixPath(marker);
    if (shell.empty() || unixMarker.empty()) return "not running under Wine";
    // A leftover file of this name would be taken for the new command's answer.
    DeleteFileW(marker.c_str());

    // The word sh fills $0 and the marker is $1; after the shift, "$@" is the command with its
    // arguments unsplit. The exit code goes to a .part file that is then renamed, so the polling
    // below cannot meet a half-written marker.
    std::wstring line = L"/bin/sh -c " +
                        Quoted(L"m=$1; shift; PATH=/usr/bin:/bin; \"$@\"; echo $? >\"$m.part\" && mv \"$m.part\" \"$m\"") +
                        L" sh " + Quoted(Widen(unixMarker));
    for (const auto& arg : command) line += L" " + Quoted(Widen(arg));
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(shell.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return "cannot start /bin/sh, error " + std::to_string(GetLastError());
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);

    // Gives up after about 30 seconds of sleeps, 10 ms at a time.
    for (int waited = 0; GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 10) {
        if (waited >= 30000) return "no answer from " + command.front();
        Sleep(10);
    }
    std::string code;
    HANDLE h = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        char buf[16];
        DWORD got = 0;
        if (ReadFile(h, buf, sizeof(buf), &got, nullptr)) code.assign(buf, got);
        CloseHandle(h);
    }
    DeleteFileW(marker.c_str());
    // The echo ends its line, so "0\n" must become "0" to compare as success. A marker that could
    // not be read leaves the code empty, which counts as a failure.
    code.erase(code.find_last_not_of("\r\n") + 1);
    return code == "0" ? std::string() : command.front() + " failed with " + code;
}
}

bool IsFolderLinkAt(const std::wstring& path)
{
    const DWORD link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    DWORD a = GetFileAttributesW(path.c_str());
    // Both bits are required: a plain folder lacks the reparse bit and a link to a file lacks the
    // directory bit.
    return a != INVALID_FILE_ATTRIBUTES && (a & link) == link;
}

CFolderLink::CFolderLink(const std::wstring& link, const std::wstring& target) : m_link(link)
{
    // The folder holding the link is real, so its Unix path names the link's place.
    size_t cut = link.rfind(L'\\');
    std::string unixTarget = UnixPath(target);
    // A link path without a backslash has no parent to translate and ends in the error below.
    std::string unixParent = cut == std::wstring::npos ? std::string() : UnixPath(link.substr(0, cut));
    if (unixTarget.empty() || unixParent.empty()) {
        m_error = "no Unix path for the link or its target";
        return;
    }
    std::string unixLink = unixParent + "/" + Narrow(link.substr(cut + 1));
    // With -T the last name is the link itself; without it, ln would put the link inside a folder
    // already standing there. The -- keeps a path from being read as an option.
    m_error = RunUnix({"ln", "-s", "-T", "--", unixTarget, unixLink});
    if (!m_error.empty()) return;
    // Stored before the last check, so the destructor removes the link even when that check fails.
    m_unixLink = unixLink;
    if (!IsFolderLinkAt(link)) m_error = "the link does not show as a folder link";
}

CFolderLink::~CFolderLink()
{
    // rm on a symbolic link removes the link; Wine's RemoveDirectory would
    // remove the folder behind it instead.
    if (!m_unixLink.empty()) RunUnix({"rm", "-f", "--", m_unixLink});
}
