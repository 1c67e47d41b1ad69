// Catalogue load time against the number of products, and the worst case
// that the size cap allows. Prints a table; asserts nothing about time.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include "plugin/recsoft/recsoft.h"

namespace {

// Only seven ids, so they repeat through the catalogue: products 0 and 70 both get id 2.
const int32_t DETECTOR_IDS[] = {2, 4, 5, 7, 8, 10, 11};

// n products, none installed: every tenth has a detector, the others a
// registry rule naming a key that does not exist.
std::string Catalogue(int n)
{
    std::string s = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Products RuleVersion=\"1.0\">\n";
    for (int i = 0; i < n; ++i) {
        // Product 30 takes entry 3 of the table, id 7, while product 31 gets 1031. The offset of
        // 1000 keeps the plain ids clear of the detector ids.
        const int32_t id = i % 10 == 0 ? DETECTOR_IDS[(i / 10) % 7] : 1000 + i;
        const std::string k = std::to_string(i);
        // The reg child is written for each product, those with a detector id included.
        s += "  <Product direct=\"true\" SoftId=\"" + std::to_string(id) + "\" SoftName=\"\xE6\x8E\xA8\xE8\x8D\x90" + k +
             "\" URL=\"http://dl.example.test/soft/" + k + "/setup.exe\" FileName=\"setup" + k +
             ".exe\" critical=\"1\" Verification=\"0123456789abcdef0123456789abcdef\" Version=\"1.0." + k +
             "\" Size=\"" + std::to_string(1000 + i) + "\">\n    <reg root=\"HKLM\" value=\"SOFTWARE\\QXBench\\Absent" +
             k + "\"/>\n  </Product>\n";
    }
    return s + "</Products>\n";
}

bool Write(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS empties a file left by the previous size, so no old tail stays behind a
    // shorter catalogue.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    BOOL ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(h);
    // A short write counts as a failure, since a cut catalogue would make the timings meaningless.
    return ok && done == bytes.size();
}

double Now()
{
    // The frequency is fixed while the system runs, so it is asked for once. At 10,000,000 ticks a
    // second, 25,000 ticks come out as 2.5 ms.
    static LARGE_INTEGER f = [] { LARGE_INTEGER v; QueryPerformanceFrequency(&v); return v; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

size_t PeakMb()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    // This is the highest commit since the process began, not since the last call, and it is
    // rounded down to whole megabytes.
    return pmc.PeakPagefileUsage / (1024 * 1024);
}

}  // namespace

int main()
{
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    const std::wstring app = std::wstring(tmp) + L"qxrs_bench" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(app.c_str(), nullptr);
    // This changes APPDATA for this process only. The process id in the folder name keeps two
    // benchmarks running at once from sharing files.
    SetEnvironmentVariableW(L"APPDATA", app.c_str());
    const std::wstring folder = app + L"\\QXRecSoft\\";
    CreateDirectoryW(folder.c_str(), nullptr);

    printf("%-9s %-10s %-12s %-12s %-12s\n", "products", "bytes", "old ms", "new ms", "us/product");
    bool ok = true;
    // Each size doubles the one before, so a steady us/product column means linear cost, and one
    // that doubles with each row means quadratic cost.
    for (int n : {1250, 2500, 5000, 10000, 20000}) {
        const std::string xml = Catalogue(n);
        // Both files get the same bytes, which is why the check after the loads expects the last
        // product to be marked unchanged.
        ok &= Write(folder + L"RecSofts.xml", xml) && Write(folder + L"RecSofts_old.xml", xml);
        double bestOld = 1e30, bestNew = 1e30;
        for (int run = 0; run < 3; ++run) {
            CRecSoftConfig config;
            const double t0 = Now();
            // &= still evaluates its right side after a failure, so the remaining steps run and
            // one false answer sticks to the end.
            ok &= config.LoadOldConfig();
            const double t1 = Now();
            ok &= config.LoadNewConfig();
            const double t2 = Now();
            // The size is compared first, so back() is not reached on an empty list.
            ok &= config.newProducts.size() == size_t(n) && config.newProducts.back().unchanged;
            // The fastest of three runs is kept, as it is the one least disturbed by other work on
            // the machine.
            bestOld = std::min(bestOld, t1 - t0);
            bestNew = std::min(bestNew, t2 - t1);
        }
        printf("%-9d %-10zu %-12.1f %-12.1f %-12.1f\n", n, xml.size(), bestOld, bestNew, bestNew * 1000.0 / n);
    }

    // The worst the cap lets through: a file full of empty products.
    std::string worst = "<Products>";
    while (worst.size() + 10 + 11 <= REC_SOFT_FILE_MAX) worst += "<Product/>";
    // The loop left room for this 11-byte tag and stopped when another 10-byte product would not
    // fit, so the file ends at most 9 bytes under the cap.
    worst += "</Products>";
    ok &= Write(folder + L"RecSofts.xml", worst);
    {
        CRecSoftConfig config;
        const double t0 = Now();
        // The answer is printed but does not count towards ok, so a refused worst case leaves the
        // exit code alone.
        const bool loaded = config.LoadNewConfig();
        const double t1 = Now();
        printf("worst case: %zu bytes, loaded=%d, %zu products, %.0f ms, peak commit %zu MB\n", worst.size(),
               int(loaded), config.newProducts.size(), t1 - t0, PeakMb());
    }
    // RemoveDirectoryW only removes empty folders, so the files go first, then the inner folder,
    // then the outer one.
    DeleteFileW((folder + L"RecSofts.xml").c_str());
    DeleteFileW((folder + L"RecSofts_old.xml").c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(app.c_str());
    printf(ok ? "all loads answered as expected\n" : "A LOAD ANSWERED WRONGLY\n");
    return ok ? 0 : 1;
}
