#pragma once
// Replaces operator new in the test program that links alloc_probe.cpp (and
// only there), to see what code asks of it on the calling thread.
#include <cstddef>

namespace qxtest {

// While one lives, every allocation on its thread fails, as when memory has
// run out.
class CFailingAllocations {
public:
    CFailingAllocations();
    ~CFailingAllocations();
    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;
    // Allocations refused so far by this scope.
    int Refused() const;

private:
    int m_nBefore;
};

// The largest single allocation asked for on its thread while it lives.
class CAllocationWatch {
public:
    CAllocationWatch();
    ~CAllocationWatch();
    CAllocationWatch(const CAllocationWatch&) = delete;
    CAllocationWatch& operator=(const CAllocationWatch&) = delete;
    std::size_t Largest() const;

private:
    std::size_t m_before;
};

}  // namespace qxtest
