/*
 * Routes the operator new forms defined here through one function, which notes the largest request
 * and refuses requests while told to; the deletes go to free, to match its malloc. The two scope
 * classes only set and read thread-local state, so a scope on one thread neither fails nor
 * measures the allocations of another.
 */
#include "alloc_probe.h"
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_bFail = false;
thread_local int t_nRefused = 0;
thread_local std::size_t t_largest = 0;

void* Allocate(std::size_t n, bool bThrow) {
    // Noted before the refusal, so a watch also sees the size of a request that fails.
    if (n > t_largest) t_largest = n;
    if (t_bFail) {
        ++t_nRefused;
        if (bThrow) throw std::bad_alloc();
        return nullptr;
    }
    // malloc(0) may return null, which would look like exhausted memory, so zero bytes become one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    if (bThrow) throw std::bad_alloc();
    return nullptr;
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n, true); }
void* operator new[](std::size_t n) { return Allocate(n, true); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, false); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, false); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qxtest {

CFailingAllocations::CFailingAllocations() : m_nBefore(t_nRefused) { t_bFail = true; }
CFailingAllocations::~CFailingAllocations() { t_bFail = false; }
int CFailingAllocations::Refused() const { return t_nRefused - m_nBefore; }

CAllocationWatch::CAllocationWatch() : m_before(t_largest) { t_largest = 0; }
CAllocationWatch::~CAllocationWatch() {
    // Keeps the larger peak for an enclosing watch: 100 before and 400 inside leave 400, and so do
    // 400 before and 100 inside.
    if (m_before > t_largest) t_largest = m_before;
}
std::size_t CAllocationWatch::Largest() const { return t_largest; }

}  // namespace qxtest
