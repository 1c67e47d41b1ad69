// The containers' error paths (a size past max_size(), at() out of range)
// and std::call_once's call these. The runtime's own versions build
// std::length_error and its kin, whose constructors link the
// reference-counted string, its locale shims and random_device: about 85 KB
// in each DLL. Every catch in the DLLs is catch (...), so an exception that
// carries the runtime's message does the same work.
#include <cstdarg>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>
#include <bits/functexcept.h>

namespace __gnu_cxx {
// The runtime's own small formatter (%s, %zu, %%), as its version uses.
int __snprintf_lite(char* buf, size_t size, const char* fmt, va_list ap);
}

namespace {

class RuntimeFailure : public std::exception {
public:
    explicit RuntimeFailure(const char* what) noexcept
    {
        size_t n = strnlen(what, sizeof(m_what) - 1);
        memcpy(m_what, what, n);
        m_what[n] = 0;
    }
    const char* what() const noexcept override { return m_what; }

    char m_what[160];
};

}  // namespace

namespace std {
void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* s) { throw RuntimeFailure(s); }
void __throw_domain_error(const char* s) { throw RuntimeFailure(s); }
void __throw_invalid_argument(const char* s) { throw RuntimeFailure(s); }
void __throw_length_error(const char* s) { throw RuntimeFailure(s); }
void __throw_out_of_range(const char* s) { throw RuntimeFailure(s); }
void __throw_out_of_range_fmt(const char* fmt, ...)
{
    RuntimeFailure e("");
    va_list ap;
    va_start(ap, fmt);
    __gnu_cxx::__snprintf_lite(e.m_what, sizeof(e.m_what), fmt, ap);
    va_end(ap);
    throw e;
}
void __throw_runtime_error(const char* s) { throw RuntimeFailure(s); }
void __throw_range_error(const char* s) { throw RuntimeFailure(s); }
void __throw_overflow_error(const char* s) { throw RuntimeFailure(s); }
void __throw_underflow_error(const char* s) { throw RuntimeFailure(s); }
// std::call_once's: the thread library refused.
void __throw_system_error(int) { throw RuntimeFailure("system error"); }
}  // namespace std
