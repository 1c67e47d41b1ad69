// A screen reader in a process of its own: reader_child <hwnd> <out file>
// <name to press>. Writes what it read of the window's tree, one object a
// line (depth, name, role, state, screen rectangle), then presses the
// object with that name through its default action. The exit code is 0 when
// every call went through.
#include <windows.h>
#include <cstdio>
#include <cwchar>
#include <string>
#include "support/accessibility_client.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) return 2;
    HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(wcstoull(argv[1], nullptr, 10)));
    qxtest::CAccApartment apartment;
    int status = 0;
    {
        qxtest::CAccRef root = qxtest::AccessibleOf(h);
        if (!root) return 3;
        FILE* out = _wfopen(argv[2], L"w, ccs=UTF-8");
        if (!out) return 4;
        qxtest::AccInfo self = qxtest::Describe(root.get());
        fwprintf(out, L"-1|%ls|%ld|%ld|%ld,%ld,%ld,%ld\n", self.name.c_str(), self.role, self.state, self.screen.left,
                 self.screen.top, self.screen.right, self.screen.bottom);
        for (const qxtest::AccEntry& e : qxtest::Walk(root.get())) {
            if (FAILED(e.info.hr)) status = 5;
            fwprintf(out, L"%d|%ls|%ld|%ld|%ld,%ld,%ld,%ld\n", e.depth, e.info.name.c_str(), e.info.role, e.info.state,
                     e.info.screen.left, e.info.screen.top, e.info.screen.right, e.info.screen.bottom);
        }
        fclose(out);
        qxtest::CAccRef target = qxtest::FindByName(root.get(), argv[3]);
        VARIANT self_;
        self_.vt = VT_I4;
        self_.lVal = CHILDID_SELF;
        if (!target || target->accDoDefaultAction(self_) != S_OK) status = 6;
    }
    return status;
}
