// Thread-local variables, their destructors, function-local statics and the
// unwinder's one-time set-up on the system's own primitives. The runtime's
// versions (emutls, the thread-exit list, the static guards, pthread_once) go
// through the pthread library's once, keys and condition variables, and so
// bring its whole thread code: about 30 KB in each DLL. Its mutexes stay.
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

ThreadRecord* Record()
{
    InitOnceExecuteOnce(&g_slotOnce, MakeSlot, nullptr, nullptr);
    if (g_slot == FLS_OUT_OF_INDEXES) abort();
    auto* r = static_cast<ThreadRecord*>(FlsGetValue(g_slot));
    if (!r) {
        r = static_cast<ThreadRecord*>(calloc(1, sizeof(ThreadRecord)));
        if (!r || !FlsSetValue(g_slot, r)) abort();
    }
    return r;
}

// Frees the slot when the DLL goes, so no thread ends into unloaded code.
struct SlotOwner {
    ~SlotOwner()
    {
        if (g_slot != FLS_OUT_OF_INDEXES) FlsFree(g_slot);
    }
} g_slotOwner;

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
