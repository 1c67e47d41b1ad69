// Start-up timestamps, compiled in only for the benchmark's trace build
// (QX_TRACE; bench/trace-startup.sh). Each mark appends "<ms> <label>" to the
// file named by QX_TRACE_FILE, the milliseconds counted from the performance
// counter value in QX_TRACE_T0 (set by the benchmark just before it starts
// the setup).
#pragma once

#ifdef QX_TRACE
namespace base {
void TraceMark(const char* label, const wchar_t* detail = nullptr);
}
#define QX_TRACE_MARK(...) ::base::TraceMark(__VA_ARGS__)
#else
#define QX_TRACE_MARK(...) ((void)0)
#endif
