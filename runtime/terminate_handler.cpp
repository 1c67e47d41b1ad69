// The runtime's default terminate handler names the uncaught exception's type
// on stderr, which no one sees from a setup's DLL, and for that links the
// whole demangler and printf (about a fifth of ImeCfgRelay.dll). Terminating
// still aborts the process, as it did.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
}  // namespace __gnu_cxx
