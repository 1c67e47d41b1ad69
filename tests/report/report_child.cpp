// A setup program stand-in: copied to a name of the test's choosing, it loads
// the plug-in from dist/, calls one report export with the arguments given on
// its command line: report_child <export> <sentinels> <arg1> <arg2>..., arg1
// popped first, above <sentinels> (0 or 1) entries "left alone". Answers the
// stack depth left over as its exit code (100: plug-in or export missing).
// Its last debugger line is REPORT_CHILD_END, whatever happened.
#include <windows.h>
#include <shellapi.h>
#include <string>
#include "support/nsis_host_standin.h"
#include "report_child.h"

namespace {

int Run()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return 100;
    HMODULE h = LoadDistLibrary(L"QXWidgetPlugin.dll");
    if (!h) return 100;
    auto init = reinterpret_cast<NsisExportFn>(reinterpret_cast<void*>(GetProcAddress(h, "Init")));
    std::string name;
    for (const wchar_t* p = argv[1]; *p; ++p) name += char(*p);
    auto fn = reinterpret_cast<NsisExportFn>(reinterpret_cast<void*>(GetProcAddress(h, name.c_str())));
    if (!init || !fn) return 100;
    CNsisHostStandIn host;
    host.Call(init);
    if (argv[2][0] == L'1') host.Push(L"left alone");
    for (int i = argc - 1; i >= 3; --i) host.Push(argv[i]);
    host.Call(fn);
    int depth = int(host.Depth());
    LocalFree(argv);
    return depth;
}

}  // namespace

int main()
{
    int rc = Run();
    OutputDebugStringA(REPORT_CHILD_END);
    return rc;
}
