/*
 * Hands out the module to load resources from: the handle last set or, while that is null, the
 * module this code is linked into.
 */
#include "instance.h"
#include <atomic>

namespace toolkit {
namespace {
std::atomic<HINSTANCE> s_hInst{nullptr};

HINSTANCE OwnModule()
{
    HMODULE h = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &h);
    return h;
}
}  // namespace

void SetResourceInstance(HINSTANCE hInst) { s_hInst.store(hInst); }

HINSTANCE GetResourceInstance()
{
    HINSTANCE h = s_hInst.load();
    return h ? h : OwnModule();
}
}  // namespace toolkit
