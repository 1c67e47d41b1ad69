// Statics of the probe DLL linked after the runtime replacements. The start-up
// code makes the statics of later objects first, so these are destroyed after
// the runtime's own statics: the order that once left thread-locals on a freed
// slot.
#include <windows.h>
#include "support/runtime_marks.h"

namespace {
// A throw and a thread-local, both of which need this thread's record, while
// another module holds a fibre-local slot of its own (perhaps the index the
// runtime freed): its value must stay untouched.
bool ThrowAndUseThreadLocal()
{
    static thread_local int t_late = 5;
    static int sentinel;
    const DWORD other = FlsAlloc(nullptr);
    if (other == FLS_OUT_OF_INDEXES || !FlsSetValue(other, &sentinel)) return false;
    bool ok = false;
    const int before = t_late;
    ++t_late;
    try {
        throw 7;
    } catch (int e) {
        ok = e == 7 && t_late == before + 1;
    }
    ok = ok && FlsGetValue(other) == &sentinel;
    FlsFree(other);
    return ok;
}

struct LateStatic {
    ~LateStatic() { WriteRuntimeMark(ThrowAndUseThreadLocal() ? "late static: ok" : "late static: wrong"); }
} g_lateStatic;

// Made first of all, destroyed last: after the runtime's slot has gone, where
// thread-locals fall back to records of their own.
struct EarliestStatic {
    EarliestStatic() noexcept {}
    ~EarliestStatic() { WriteRuntimeMark(ThrowAndUseThreadLocal() ? "earliest static: ok" : "earliest static: wrong"); }
} g_earliestStatic __attribute__((init_priority(101)));
}  // namespace
