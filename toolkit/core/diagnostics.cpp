/*
 * Formats the procedure's name and the message number in hexadecimal into a local line for the
 * debugger.
 */
#include "diagnostics.h"
#include "base/fixed_line.h"

namespace toolkit {

void NoteSwallowed(const char* where, UINT uMsg) noexcept {
    base::CFixedLine line;
    line.Add(L"QxToolkit: ").Add(where).Add(L" swallowed an exception at message ").AddHex(uMsg, 4);
    OutputDebugStringW(line.Text());
}

}  // namespace toolkit
