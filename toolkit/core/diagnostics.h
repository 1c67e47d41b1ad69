#pragma once
// The toolkit's one way to the debugger output.
#include <windows.h>

namespace toolkit {

// A window procedure swallowed an exception rather than let it cross the
// system's frames: one line naming the procedure and the message, so that a
// fault the window lives through is not silent. Allocates nothing.
void NoteSwallowed(const char* where, UINT uMsg) noexcept;

}  // namespace toolkit
