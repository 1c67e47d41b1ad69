// Thread-local variables, their destructors, function-local statics and the
// unwinder's one-time set-up on the system's own primitives. The runtime's
// versions (emutls, the thread-exit list, the static guards, pthread_once) go
// through the pthread library's once, keys and condition variables, and so
// bring its whole thread code: about 30 KB in each DLL. Its mutexes stay.
// The compiler's win32 thread model needs none of this, but has no std::mutex
// in this version, and with that replaced its DLLs still came out larger.
#include <windows.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// What the compiler emits for each thread-local variable.
struct TlsVariable {
    size_t size;
    size_t align;
    uintptr_t index;  // 0 until first used, then its place in each thread's table (from 1)
    const void* init; // the first value's bytes; null for zeros
};

// A thread-local's destructor: on 32-bit x86 it is called as a member function.
#if defined(__i386__)
using ExitFn = void(__thiscall*)(void*);
#else
using ExitFn = void (*)(void*);
#endif

struct ExitCall {
    ExitFn fn;
    void* arg;
    ExitCall* next;
};

// One a thread, made on its first thread-local use.
struct ThreadRecord {
    void** values;  // [index], each from malloc with its own alignment
    void** raw;     // what malloc gave for each
    size_t count;
    ExitCall* calls;
};

SRWLOCK g_lock = SRWLOCK_INIT;
uintptr_t g_variables = 0;
CONDITION_VARIABLE g_guardDone = CONDITION_VARIABLE_INIT;
INIT_ONCE g_slotOnce = INIT_ONCE_STATIC_INIT;
DWORD g_slot = FLS_OUT_OF_INDEXES;
// Set before the slot goes (the DLL unloads or the process ends). A thread-local
// used after that - by a destructor that runs late - lives in a record of its
// own, found by thread id and never freed; its destructors never run. Without
// this the freed index, perhaps another module's by then, would be written.
LONG g_slotGone = 0;

struct LateRecord {
    DWORD thread;
    ThreadRecord record;
    LateRecord* next;
};
LateRecord* g_late = nullptr;  // under g_lock

// At thread exit (and when the slot is freed): the destructors, last
// registered first, then the storage.
void WINAPI EndThread(void* p)
{
    auto* r = static_cast<ThreadRecord*>(p);
    if (!r) return;
    while (ExitCall* c = r->calls) {
        r->calls = c->next;
        c->fn(c->arg);
        free(c);
    }
    for (size_t i = 0; i < r->count; ++i) free(r->raw[i]);
    free(r->values);
    free(r->raw);
    free(r);
}

BOOL CALLBACK MakeSlot(INIT_ONCE*, void*, void**)
{
    g_slot = FlsAlloc(EndThread);
    return TRUE;
}

ThreadRecord* LateRecordOfThisThread()
{
    const DWORD me = GetCurrentThreadId();
    AcquireSRWLockExclusive(&g_lock);
    LateRecord* l = g_late;
    while (l && l->thread != me) l = l->next;
    if (!l && (l = static_cast<LateRecord*>(calloc(1, sizeof(LateRecord))))) {
        l->thread = me;
        l->next = g_late;
        g_late = l;
    }
    ReleaseSRWLockExclusive(&g_lock);
    if (!l) abort();  // out of memory, as the runtime's own would
    return &l->record;
}

ThreadRecord* Record()
{
    if (!__atomic_load_n(&g_slotGone, __ATOMIC_ACQUIRE)) {
        InitOnceExecuteOnce(&g_slotOnce, MakeSlot, nullptr, nullptr);
        const DWORD slot = g_slot;
        if (slot != FLS_OUT_OF_INDEXES) {
            auto* r = static_cast<ThreadRecord*>(FlsGetValue(slot));
            if (r) return r;
            r = static_cast<ThreadRecord*>(calloc(1, sizeof(ThreadRecord)));
            if (!r) abort();
            if (FlsSetValue(slot, r)) return r;
            free(r);
        }
    }
    return LateRecordOfThisThread();
}

// Whether the process is ending rather than the DLL being unloaded.
bool ProcessEnding()
{
    typedef BOOLEAN(WINAPI * PFN_SHUTDOWN)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto fn = ntdll ? reinterpret_cast<PFN_SHUTDOWN>(
                          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlDllShutdownInProgress")))
                    : nullptr;
    return fn && fn();
}

// Frees the slot, so that no thread ends into unloaded code. At unload every
// thread's destructors run here (FlsFree calls them), the only time left. At
// process exit the other threads are gone, or about to be: their destructors
// must not run on this thread, under the loader lock; only this thread's own do.
void FreeSlot()
{
    const DWORD slot = g_slot;
    __atomic_store_n(&g_slotGone, 1, __ATOMIC_RELEASE);
    if (slot == FLS_OUT_OF_INDEXES) return;
    if (ProcessEnding()) {
        void* mine = FlsGetValue(slot);
        FlsSetValue(slot, nullptr);
        EndThread(mine);
    } else {
        FlsFree(slot);
    }
    g_slot = FLS_OUT_OF_INDEXES;
}

// Made before every static of ordinary priority, so destroyed after all of
// them: a static's destructor that throws, or uses a thread-local, still has
// its thread's record, whatever the order in which the objects were linked.
struct SlotOwner {
    SlotOwner() noexcept {}
    ~SlotOwner() { FreeSlot(); }
};
SlotOwner g_slotOwner __attribute__((init_priority(101)));

}  // namespace

extern "C" void* __emutls_get_address(TlsVariable* v)
{
    uintptr_t index = __atomic_load_n(&v->index, __ATOMIC_ACQUIRE);
    if (!index) {
        AcquireSRWLockExclusive(&g_lock);
        index = v->index;
        if (!index) __atomic_store_n(&v->index, index = ++g_variables, __ATOMIC_RELEASE);
        ReleaseSRWLockExclusive(&g_lock);
    }
    ThreadRecord* r = Record();
    if (index > r->count) {
        size_t count = index + 8;
        auto* values = static_cast<void**>(calloc(count, sizeof(void*)));
        auto* raw = static_cast<void**>(calloc(count, sizeof(void*)));
        if (!values || !raw) abort();
        if (r->count) {
            memcpy(values, r->values, r->count * sizeof(void*));
            memcpy(raw, r->raw, r->count * sizeof(void*));
        }
        free(r->values);
        free(r->raw);
        r->values = values;
        r->raw = raw;
        r->count = count;
    }
    void*& value = r->values[index - 1];
    if (!value) {
        size_t align = v->align > sizeof(void*) ? v->align : sizeof(void*);
        void* raw = malloc(v->size + align);
        if (!raw) abort();
        auto at = (reinterpret_cast<uintptr_t>(raw) + align - 1) & ~(uintptr_t(align) - 1);
        value = reinterpret_cast<void*>(at);
        if (v->init) memcpy(value, v->init, v->size);
        else memset(value, 0, v->size);
        r->raw[index - 1] = raw;
    }
    return value;
}

extern "C" int __cxa_thread_atexit(ExitFn fn, void* arg, void*)
{
    auto* c = static_cast<ExitCall*>(malloc(sizeof(ExitCall)));
    if (!c) return -1;
    ThreadRecord* r = Record();
    *c = {fn, arg, r->calls};
    r->calls = c;
    return 0;
}

// A static's guard: byte 0 is set once it is made (the compiler tests it
// before calling here), byte 1 while a thread is making it.
extern "C" int __cxa_guard_acquire(int64_t* g)
{
    auto* b = reinterpret_cast<char*>(g);
    if (__atomic_load_n(&b[0], __ATOMIC_ACQUIRE)) return 0;
    AcquireSRWLockExclusive(&g_lock);
    while (!b[0] && b[1]) SleepConditionVariableSRW(&g_guardDone, &g_lock, INFINITE, 0);
    const int make = !b[0];
    if (make) b[1] = 1;
    ReleaseSRWLockExclusive(&g_lock);
    return make;
}

extern "C" void __cxa_guard_release(int64_t* g)
{
    auto* b = reinterpret_cast<char*>(g);
    AcquireSRWLockExclusive(&g_lock);
    __atomic_store_n(&b[0], 1, __ATOMIC_RELEASE);
    b[1] = 0;
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_guardDone);
}

extern "C" void __cxa_guard_abort(int64_t* g)
{
    auto* b = reinterpret_cast<char*>(g);
    AcquireSRWLockExclusive(&g_lock);
    b[1] = 0;
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_guardDone);
}

// The unwinder's one-time set-up; the same states as a guard's, in the flag's
// first two bytes. Never called with a flag that is not zero-initialised.
extern "C" int pthread_once(long* once, void (*fn)(void))
{
    auto* b = reinterpret_cast<char*>(once);
    if (__atomic_load_n(&b[0], __ATOMIC_ACQUIRE)) return 0;
    if (__cxa_guard_acquire(reinterpret_cast<int64_t*>(once))) {
        fn();
        __cxa_guard_release(reinterpret_cast<int64_t*>(once));
    }
    return 0;
}
