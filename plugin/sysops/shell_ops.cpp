// The routines behind the shortcut and administrator exports.
#include "shell_ops.h"
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <cstdlib>
#include <cwchar>
#include "base/handle.h"
#include "shell_com.h"
#include "sysops.h"

// Builds the product's start-menu folders and shortcuts, deletes a folder through the shell, and
// looks for the Administrators group in the process token. Paths start from ShellFolder and grow
// through AppendPath, which may cut them; JoinWhole answers empty instead of cutting and passes an
// empty parent on, so one failed join empties the paths built on it. CreateStartMenuLinks and
// StartMenuProductFolder join the same names, so the deleting export finds the folder that the
// creating exports filled.
const wchar_t LINK_GROUP_FOLDER[] = L"Velk软件";
const wchar_t LINK_PRODUCT_FOLDER[] = L"Velk极速五笔输入法";
const wchar_t UNINSTALL_LINK_NAME[] = L"卸载Velk极速五笔输入法.lnk";
const wchar_t SETTINGS_LINK_NAME[] = L"设置中心.lnk";
const wchar_t UNINSTALL_EXE_NAME[] = L"Uninstall.exe";
const wchar_t LINK_LOG_RULE[] = L"********************************************";
const wchar_t NOT_ADMIN_TEXT[] = L"检测到本机没有管理员权限";
const wchar_t NOT_ADMIN_CAPTION[] = L"警告";

static_assert(sizeof(LINK_LOG_RULE) / sizeof(wchar_t) == 44 + 1, "the rule is 44 asterisks");

namespace {
const wchar_t SETTINGS_EXE_NAME[] = L"ImeSettingWubi.exe";

constexpr FILEOP_FLAGS SILENT_DELETE_FLAGS = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
// 0x4 + 0x10 + 0x200 + 0x400 = 0x614; FOF_ALLOWUNDO, 0x40, must stay out, or deleted files would
// go to the recycle bin.
static_assert(SILENT_DELETE_FLAGS == 0x614, "no undo, no questions, no error UI");

// The settings program is looked for under the common data folder, not beside the uninstaller:
// VelkIme, VelkImeWubi, productDir, bin, then the program's name.
std::wstring SettingsTarget(const std::wstring& productDir)
{
    std::wstring target = ShellFolder(CSIDL_COMMON_APPDATA);
    for (const std::wstring& part : {std::wstring(L"VelkIme"), std::wstring(L"VelkImeWubi"), productDir,
                                     std::wstring(L"bin"), std::wstring(SETTINGS_EXE_NAME)})
        AppendPath(target, part, LINK_TARGET_SIZE);
    return target;
}

void LogLines(std::initializer_list<const std::wstring*> lines)
{
    DebugOut(LINK_LOG_RULE);
    for (const std::wstring* line : lines) DebugOut(line->c_str());
    DebugOut(LINK_LOG_RULE);
}
}

void AppendPath(std::wstring& path, const std::wstring& part, size_t size)
{
    // "C:\A" with "\B" gives "C:\A\B"; with a size of 6 that is cut to the five characters
    // "C:\A\". A part that is empty or all backslashes adds just the separator, which the next
    // call does not double.
    size_t skip = part.find_first_not_of(L'\\');
    if (skip == std::wstring::npos) skip = part.size();
    if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
    path.append(part, skip, std::wstring::npos);
    if (size > 0 && path.size() > size - 1) path.resize(size - 1);
}

std::wstring ShellFolder(int csidl)
{
    wchar_t buf[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buf))) return L"";
    buf[MAX_PATH - 1] = L'\0';
    return buf;
}

std::wstring LinkWorkingFolder(const std::wstring& target)
{
    size_t cut = target.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : target.substr(0, cut);
}

void CreateShellLink(const std::wstring& link, const std::wstring& target)
{
    // Declared before the two references, so it is destroyed after them: both interfaces are
    // released while the apartment still stands.
    base::CComApartment com(CoInitialize(nullptr));
    if (!com) return;
    CComRef<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(__uuidof(ShellLink), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW), shellLink.Out())))
        return;
    // A second interface of the same object, so Save writes what was set through shellLink and has
    // to come last.
    CComRef<IPersistFile> file;
    if (FAILED(shellLink->QueryInterface(__uuidof(IPersistFile), file.Out()))) return;
    shellLink->SetPath(target.c_str());
    shellLink->SetWorkingDirectory(LinkWorkingFolder(target).c_str());
    shellLink->SetIconLocation(L"", 0);
    file->Save(link.c_str(), FALSE);
}

namespace {
// parent joined with part, or empty when the whole path does not fit: a cut
// path names some other file or folder (the group folder, even).
std::wstring JoinWhole(const std::wstring& parent, const wchar_t* part)
{
    if (parent.empty()) return parent;
    std::wstring path = parent;
    AppendPath(path, part, 0);
    // LINK_PATH_SIZE counts the terminator, so a path of exactly that many characters is already
    // too long.
    return path.size() < LINK_PATH_SIZE ? path : std::wstring();
}
}

std::wstring StartMenuProductFolder()
{
    // Without the Programs folder the names below would land in the current folder.
    return JoinWhole(JoinWhole(ShellFolder(CSIDL_COMMON_PROGRAMS), LINK_GROUP_FOLDER), LINK_PRODUCT_FOLDER);
}

void CreateStartMenuLinks(const std::wstring& uninstallTarget, const std::wstring& productDir, LinkLog log)
{
    std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
    if (programs.empty()) return;

    const std::wstring group = JoinWhole(programs, LINK_GROUP_FOLDER);
    const std::wstring product = JoinWhole(group, LINK_PRODUCT_FOLDER);
    // CreateDirectoryW makes one level at a time, so the group folder must come before the product
    // folder inside it. A folder that already exists fails the call harmlessly.
    if (!group.empty()) CreateDirectoryW(group.c_str(), nullptr);
    if (!product.empty()) CreateDirectoryW(product.c_str(), nullptr);
    // A shortcut whose path does not fit is not made; its full name is logged.
    std::wstring link = programs;
    for (const wchar_t* part : {LINK_GROUP_FOLDER, LINK_PRODUCT_FOLDER, UNINSTALL_LINK_NAME})
        AppendPath(link, part, 0);
    if (log == LinkLog::TARGET_AND_LINK) LogLines({&uninstallTarget, &link});
    else LogLines({&link});
    // An empty product makes this join empty too, so no shortcut is attempted without its folder;
    // the settings shortcut below follows the same rule.
    if (const std::wstring whole = JoinWhole(product, UNINSTALL_LINK_NAME); !whole.empty())
        CreateShellLink(whole, uninstallTarget);

    std::wstring settings = SettingsTarget(productDir);
    LogLines({&settings});
    if (const std::wstring whole = JoinWhole(product, SETTINGS_LINK_NAME); !whole.empty())
        CreateShellLink(whole, settings);
}

// Meant for a folder without links inside: DeleteStartMenuLink asks RemoveLinkedFolder first and
// comes here when that answers false.
bool DeleteFolderSilently(const std::wstring& path)
{
    // A cut path would name some other folder, and this deletes without asking.
    if (path.empty() || path.size() > DELETE_PATH_MAX) return false;
    // The longest path allowed, 259 characters, still leaves two of the 261 zeroed places after
    // it.
    wchar_t from[DELETE_PATH_MAX + 2] = {};  // one entry, then the empty entry that ends the list
    wmemcpy(from, path.data(), path.size());
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from;
    op.pTo = nullptr;
    op.fFlags = SILENT_DELETE_FLAGS;
    return SHFileOperationW(&op) == 0;
}

bool GroupsHaveAdministrators(const TOKEN_GROUPS& groups)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    base::CSid admins;
    // Two sub-authorities, 32 and 544, under the NT authority make S-1-5-32-544, which is the same
    // on every machine and in every display language, unlike the group's name.
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  admins.Receive()))
        return false;
    for (DWORD i = 0; i < groups.GroupCount; ++i)
        if (groups.Groups[i].Sid && EqualSid(groups.Groups[i].Sid, admins.Get())) return true;
    return false;
}

bool IsTokenInAdminGroup(HANDLE token)
{
    // TOKEN_GROUPS declares a single entry, but the real list and its SIDs follow it in memory;
    // the union gives them room while keeping the structure's alignment.
    union {
        TOKEN_GROUPS groups;
        BYTE bytes[TOKEN_GROUPS_BYTES];
    } buf;
    DWORD got = 0;
    // A list longer than the buffer fails the call, and the answer is then the same false as for a
    // user outside the group.
    if (!GetTokenInformation(token, TokenGroups, &buf, TOKEN_GROUPS_BYTES, &got)) return false;
    return GroupsHaveAdministrators(buf.groups);
}

bool IsUserInAdminGroup()
{
    HANDLE raw = nullptr;
    // A token that cannot be opened counts as no administrator, upon which IsAdminEx ends the
    // setup.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    base::CKernelHandle token(raw);
    return IsTokenInAdminGroup(token.Get());
}

void WarnNotAdminAndExit()
{
    ShowSetupEndingWarning(NOT_ADMIN_TEXT, NOT_ADMIN_CAPTION);
    // The setup cannot go on; exit handlers and the plug-in's clean-up still run.
    exit(0);
}
