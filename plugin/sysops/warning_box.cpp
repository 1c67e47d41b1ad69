// The two warnings that end the setup.
#include "sysops.h"
#include "plugin/frame/open_windows.h"

// Takes away only the topmost state; position, size and activation stay.
void LowerOpenWindows()
{
    for (WindowKind kind : {WindowKind::Installer, WindowKind::Uninstaller}) {
        HWND hwnd = OpenWindowHandle(kind);
        if (hwnd && IsWindowVisible(hwnd))
            SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void ShowSetupEndingWarning(const wchar_t* text, const wchar_t* caption)
{
    // Must come first: MessageBoxW blocks until answered, and its ownerless box could open beneath
    // a topmost window.
    LowerOpenWindows();
    MessageBoxW(nullptr, text, caption, WARNING_BOX_STYLE);
}
