#include "instance.h"
#include <atomic>

namespace toolkit {
namespace {
std::atomic<HINSTANCE> s_hInst{nullptr};
}
void SetResourceInstance(HINSTANCE hInst) { s_hInst.store(hInst); }
HINSTANCE GetResourceInstance() { return s_hInst.load(); }
}
