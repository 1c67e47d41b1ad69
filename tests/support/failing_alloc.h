#pragma once
// Replaces operator new in the test program that links failing_alloc.cpp (and
// only there): while a CFailingAllocations lives, every allocation on its
// thread fails, as when memory has run out.
namespace qxtest {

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

}  // namespace qxtest
