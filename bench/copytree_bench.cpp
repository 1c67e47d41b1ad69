// CopyFolderTo's tree copy against its floors, alternating in one run on one
// tree (5,000 files of 0.5-4 KiB in 50 folders, 5 files of 20 MiB):
//   cold       target missing: CopyTree against a plain loop that lists the
//              source and calls CopyFileW for every file (no size rule at all)
//   unchanged  target already identical: CopyTree against a loop that lists
//              both trees and compares the sizes (the least a size rule needs)
// Also counts the calls each makes into the file system, per file, with
// hooks on the kernel imports (the count run is not a timed one).
// Prints the rounds, the medians and the ratios; asserts nothing about time.
// usage: copytree_bench [--rounds=N] [--folder=<work folder>]
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cwchar>
#include <map>
#include <string>
#include <vector>
#include "plugin/sysops/sysops.h"

namespace {

// 50 folders of 100 small files and 5 large ones make 5,005 files, the number the per-file call
// counts are divided by.
const int SMALL_FOLDERS = 50, SMALL_FILES = 100, LARGE_FILES = 5;
const DWORD LARGE_SIZE = 20u << 20;

// Milliseconds from the performance counter; only differences mean anything. The frequency is
// fixed while the system runs, so it is read once. At 10,000,000 ticks a second, 25,000 ticks give
// 2.5 ms.
double NowMs()
{
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(freq.QuadPart);
}

// Replaces a file that already exists. A short write counts as failure too, so true means that
// every byte was accepted. The size goes through a DWORD, so the bytes must stay below 4 GiB.
bool WriteBytes(const std::wstring& path, const std::vector<char>& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    BOOL ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(h);
    return ok && done == bytes.size();
}

// Folder results are ignored because a missing folder shows up as a failed file write below it,
// which ends the build with false.
bool MakeTree(const std::wstring& root)
{
    // A fixed seed gives the same sizes and bytes on every run, so runs can be compared. The low 8
    // bits are dropped because they repeat soonest in a generator of this kind.
    uint32_t seed = 6;
    auto next = [&] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    CreateDirectoryW(root.c_str(), nullptr);
    for (int d = 0; d < SMALL_FOLDERS; ++d) {
        wchar_t group[32];
        swprintf(group, 32, L"\\group%02d", d);
        CreateDirectoryW((root + group).c_str(), nullptr);
        std::wstring inner = root + group + L"\\inner";
        CreateDirectoryW(inner.c_str(), nullptr);
        for (int f = 0; f < SMALL_FILES; ++f) {
            // The remainder is 0 to 3584, so sizes run from 512 to 4096 bytes. The first file: the
            // seed becomes 1023891373, shifted 3999575, remainder 2300, size 2812.
            std::vector<char> bytes(512 + next() % 3585);
            for (char& c : bytes) c = char(next());
            wchar_t name[32];
            swprintf(name, 32, L"\\small%03d.dat", f);
            if (!WriteBytes(inner + name, bytes)) return false;
        }
    }
    std::wstring large = root + L"\\large";
    CreateDirectoryW(large.c_str(), nullptr);
    std::vector<char> bytes(LARGE_SIZE);
    for (int f = 0; f < LARGE_FILES; ++f) {
        // One byte in every 4096 changes, 5,120 per file; the rest stays zero. The buffer is
        // reused, so each large file differs from the one before without filling 20 MiB again.
        for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = char(next());
        wchar_t name[32];
        swprintf(name, 32, L"\\large%d.bin", f);
        if (!WriteBytes(large + name, bytes)) return false;
    }
    return true;
}

// Deletes depth first, since a folder can only be removed once it is empty. Failures are ignored,
// and a root that does not exist is simply left at that, so callers need not check first.
void RemoveTree(const std::wstring& root)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
            std::wstring p = root + L"\\" + fd.cFileName;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
            else DeleteFileW(p.c_str());
        } while (FindNextFileW(h, &fd));
        // Closed before the folder is removed: an open search keeps the folder in use.
        FindClose(h);
    }
    RemoveDirectoryW(root.c_str());
}

// name -> size of every file below root, for the check that a copy is whole.
void Sizes(const std::wstring& root, const std::wstring& rel, std::map<std::wstring, ULONGLONG>& out)
{
    // Keys are paths relative to root, such as \group00\inner\small000.dat, so the maps of two
    // trees with different roots compare equal when names and sizes match. Contents are not
    // compared.
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root + rel + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
        std::wstring r = rel + L"\\" + fd.cFileName;
        // The size comes in two 32-bit halves, and the high one must be widened before the shift.
        // High 1 and low 5 give 4294967301.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Sizes(root, r, out);
        else out[r] = (ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// The floor of a cold copy: every file copied, folders made as met.
void PlainLoop(const std::wstring& source, const std::wstring& target)
{
    // Fails harmlessly when the folder is already there. It must come before the loop, as
    // CopyFileW does not create folders.
    CreateDirectoryW(target.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((source + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
        std::wstring s = source + L"\\" + fd.cFileName, t = target + L"\\" + fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) PlainLoop(s, t);
        else CopyFileW(s.c_str(), t.c_str(), FALSE);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// The floor of a size rule over an unchanged tree: both folders listed, sizes
// compared by name, a file copied only where they differ. Answers the copies.
int ListingLoop(const std::wstring& source, const std::wstring& target)
{
    std::map<std::wstring, ULONGLONG> there;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((target + L"\\*").c_str(), &fd);
    // A missing target leaves the map empty, so every file in this folder is then copied.
    if (h == INVALID_HANDLE_VALUE) CreateDirectoryW(target.c_str(), nullptr);
    else {
        // Subfolders and the dot entries land in the map too, but only files of the source are
        // looked up in it.
        do there[fd.cFileName] = (ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    int copies = 0;
    h = FindFirstFileW((source + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
        std::wstring s = source + L"\\" + fd.cFileName, t = target + L"\\" + fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A subfolder lists its own target, so each level compares one folder's names with one
            // map.
            copies += ListingLoop(s, t);
            continue;
        }
        auto it = there.find(fd.cFileName);
        ULONGLONG size = (ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        if (it == there.end() || it->second != size) {
            CopyFileW(s.c_str(), t.c_str(), FALSE);
            ++copies;
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return copies;
}

// ---- call counting: the file-system imports of this program, hooked -------

long g_calls = 0;

// Defines a pointer to the real function and a counter that adds one and passes the call on. The
// pointer stays null until SetCounting fills it, so a counter must not be called before. The
// increment is plain, so the count is exact only for calls made from one thread.
#define QX_COUNTED(ret, name, params, args) \
    ret(WINAPI* g_real##name) params = nullptr; \
    ret WINAPI Counted##name params { ++g_calls; return g_real##name args; }

// Each parameter list must match the system function exactly, because callers reach the counter
// through the same import slot with the same arguments.
QX_COUNTED(HANDLE, CreateFileW, (LPCWSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g),
           (a, b, c, d, e, f, g))
QX_COUNTED(BOOL, CloseHandle, (HANDLE a), (a))
QX_COUNTED(BOOL, GetFileSizeEx, (HANDLE a, PLARGE_INTEGER b), (a, b))
QX_COUNTED(DWORD, GetFileAttributesW, (LPCWSTR a), (a))
QX_COUNTED(HANDLE, FindFirstFileW, (LPCWSTR a, LPWIN32_FIND_DATAW b), (a, b))
QX_COUNTED(BOOL, FindNextFileW, (HANDLE a, LPWIN32_FIND_DATAW b), (a, b))
QX_COUNTED(BOOL, FindClose, (HANDLE a), (a))
QX_COUNTED(BOOL, CreateDirectoryW, (LPCWSTR a, LPSECURITY_ATTRIBUTES b), (a, b))
QX_COUNTED(BOOL, CopyFileW, (LPCWSTR a, LPCWSTR b, BOOL c), (a, b, c))
QX_COUNTED(DWORD, GetFullPathNameW, (LPCWSTR a, DWORD b, LPWSTR c, LPWSTR* d), (a, b, c, d))

struct Hook { const char* name; void* counted; void** real; };
// The name is turned into the string compared with the import table, so it must be spelled as
// imported, with the W suffix. A function needs both a counter above and an entry here to be
// counted.
#define QX_HOOK(name) {#name, reinterpret_cast<void*>(&Counted##name), reinterpret_cast<void**>(&g_real##name)}
const Hook HOOKS[] = {QX_HOOK(CreateFileW),      QX_HOOK(CloseHandle),   QX_HOOK(GetFileSizeEx),
                      QX_HOOK(GetFileAttributesW), QX_HOOK(FindFirstFileW), QX_HOOK(FindNextFileW),
                      QX_HOOK(FindClose),        QX_HOOK(CreateDirectoryW), QX_HOOK(CopyFileW),
                      QX_HOOK(GetFullPathNameW)};

// Points this program's import slots of the functions above at the counters
// (on) or back (off). The plug-in's code is linked in, so its calls go through
// the same slots as the loops'.
void SetCounting(bool on)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Addresses in the image are offsets from its base. The descriptor list ends at an entry whose
    // Name is zero.
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        // Two parallel arrays: the loader has overwritten the slots with function addresses, so
        // the names can only be read from the first.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by number carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
            for (const Hook& hk : HOOKS) {
                if (strcmp(name, hk.name) != 0) continue;
                DWORD old;
                // The import table may be read-only once loaded, so the page is opened for the
                // write and given its old protection back afterwards.
                VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
                // The real address is saved before the slot is replaced, since the counter calls
                // through it. On and off must alternate: a second "on" would save the counter as
                // its own real function, and it would call itself without end.
                if (on) {
                    *hk.real = reinterpret_cast<void*>(slots->u1.Function);
                    slots->u1.Function = reinterpret_cast<ULONG_PTR>(hk.counted);
                } else if (*hk.real) {
                    // Skipped while nothing has been saved, so switching off first changes
                    // nothing.
                    slots->u1.Function = reinterpret_cast<ULONG_PTR>(*hk.real);
                }
                VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
            }
        }
    }
}

// Counts only what run calls through this program's own slots; work a system function does
// internally is not seen, so one CopyFileW is one call. Must not be nested, as the inner count
// would reset the total and hook the counters.
template <class F>
long Count(F run)
{
    g_calls = 0;
    SetCounting(true);
    run();
    SetCounting(false);
    return g_calls;
}

// Takes a copy, so sorting leaves the caller's rounds in order. For an even count it answers the
// lower middle value: index 4 of 9 values, index 1 of 4.
double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int rounds = 9;
    std::wstring work;
    for (int i = 1; i < argc; ++i) {
        // Text that is not a number reads as 0 and is raised to 1, so there is at least one round
        // to take a median of.
        if (!wcsncmp(argv[i], L"--rounds=", 9)) rounds = std::max(1, _wtoi(argv[i] + 9));
        if (!wcsncmp(argv[i], L"--folder=", 9)) work = argv[i] + 9;
    }
    // Also reached when --folder= is given with nothing after it.
    if (work.empty()) {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        work = std::wstring(tmp) + L"qx_copytree_bench";
    }
    // Whatever the work folder holds is deleted here and again at the end, so --folder must name
    // one that may be lost. Only its last level is created; the parent must exist.
    RemoveTree(work);
    CreateDirectoryW(work.c_str(), nullptr);
    // Each contender has a target of its own, so the unchanged pass runs on the tree that same
    // contender's cold pass left.
    const std::wstring src = work + L"\\src", dstTree = work + L"\\dst_tree", dstLoop = work + L"\\dst_loop";
    if (!MakeTree(src)) {
        fprintf(stderr, "copytree_bench: cannot write the tree\n");
        return 1;
    }
    std::map<std::wstring, ULONGLONG> want;
    Sizes(src, L"", want);
    const double files = double(want.size());

    std::vector<double> coldTree, coldLoop, warmTree, warmLoop;
    for (int r = 1; r <= rounds; ++r) {
        // Who goes first changes each round, so neither always meets a
        // fresher page cache or a quieter machine.
        bool treeFirst = r % 2 == 1;
        double ct = 0, cl = 0, wt = 0, wl = 0;
        for (int k = 0; k < 2; ++k) {
            // In round 1 the tree copy runs at k = 0 and the loop at k = 1; in round 2 the test
            // picks the loop first.
            if ((k == 0) == treeFirst) {
                // The old target is removed before the clock starts, so deleting is not part of
                // the time.
                RemoveTree(dstTree);
                double t0 = NowMs();
                CopyTree(src, dstTree);
                ct = NowMs() - t0;
            } else {
                RemoveTree(dstLoop);
                double t0 = NowMs();
                PlainLoop(src, dstLoop);
                cl = NowMs() - t0;
            }
        }
        std::map<std::wstring, ULONGLONG> got;
        // Checked between the two passes, because an unchanged pass means something only over a
        // whole copy.
        Sizes(dstTree, L"", got);
        if (got != want) {
            fprintf(stderr, "copytree_bench: the copy differs from the source\n");
            return 2;
        }
        int copies = 0;
        for (int k = 0; k < 2; ++k) {
            double t0 = NowMs();
            if ((k == 0) == treeFirst) {
                CopyTree(src, dstTree);
                wt = NowMs() - t0;
            } else {
                // Answers 0 when the plain loop's copy was whole; any other number in the printed
                // line means this pass also spent time copying.
                copies = ListingLoop(src, dstLoop);
                wl = NowMs() - t0;
            }
        }
        printf("round %d: cold CopyTree %.1f ms, plain loop %.1f ms; unchanged CopyTree %.1f ms, listing loop %.1f ms"
               " (%d copied)\n", r, ct, cl, wt, wl, copies);
        // Shows each round as it ends, even when the output goes to a file or a pipe.
        fflush(stdout);
        coldTree.push_back(ct);
        coldLoop.push_back(cl);
        warmTree.push_back(wt);
        warmLoop.push_back(wl);
    }

    // Calls per file, once each, outside the timed rounds.
    RemoveTree(dstTree);
    RemoveTree(dstLoop);
    // Order matters: the cold counts need missing targets, and the unchanged counts below need the
    // trees these two leave behind.
    long callsColdTree = Count([&] { CopyTree(src, dstTree); });
    long callsColdLoop = Count([&] { PlainLoop(src, dstLoop); });
    long callsWarmTree = Count([&] { CopyTree(src, dstTree); });
    long callsWarmLoop = Count([&] { ListingLoop(src, dstLoop); });

    // A floor of zero gives 0 instead of a division by zero.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    printf("\n%d files; medians of %d rounds, ms measured in the process, each pair alternating\n", int(files), rounds);
    printf("(the page cache is warm: 'cold' means a missing target, not a cold disk)\n\n");
    printf("%-28s %12s %12s %8s\n", "", "CopyTree", "floor", "ratio");
    // The ratio is taken between the two medians, not as a median of each round's ratio. Medians
    // of 150 ms and 100 ms print 1.50.
    printf("%-28s %12.1f %12.1f %8.2f   floor: plain CopyFileW loop\n", "cold (target missing)", Median(coldTree),
           Median(coldLoop), ratio(Median(coldTree), Median(coldLoop)));
    printf("%-28s %12.1f %12.1f %8.2f   floor: list both, compare sizes\n", "unchanged target", Median(warmTree),
           Median(warmLoop), ratio(Median(warmTree), Median(warmLoop)));
    // Calls for folders are in the total but only files in the divisor: 10,010 calls over 5,005
    // files print 2.0.
    printf("%-28s %12.1f %12.1f\n", "file-system calls per file, cold", callsColdTree / files, callsColdLoop / files);
    printf("%-28s %12.1f %12.1f\n", "file-system calls per file, unchanged", callsWarmTree / files,
           callsWarmLoop / files);
    RemoveTree(work);
    return 0;
}
