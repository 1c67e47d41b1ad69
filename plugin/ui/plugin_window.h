#pragma once
// What the plug-in's windows share: the skin read from the archive in the
// module's resources, the window icon, the progress bar's picture, and which
// messages are keyboard ones.
#include <windows.h>
#include <initializer_list>
#include <string>
#include "toolkit/toolkit.h"

constexpr UINT SKIN_ARCHIVE_RESOURCE = 105;  // "ZIPRES" 105
constexpr UINT WINDOW_ICON_RESOURCE = 104;   // the icon group

class CPluginWindow : public toolkit::WindowImplBase {
public:
    // How the installer and the uninstaller open once created: the module's
    // icon, centred, shown with the focus.
    void ShowWithIcon();

protected:
    // pszSkinFile: the skin's file name in the archive; a literal.
    explicit CPluginWindow(const wchar_t* pszSkinFile) : m_pszSkinFile(pszSkinFile) {}

    std::wstring GetSkinFolder() override { return std::wstring(); }
    std::wstring GetSkinFile() override { return m_pszSkinFile; }
    toolkit::SkinResourceType GetResourceType() const override { return toolkit::SkinResourceType::ZipResource; }
    UINT GetResourceID() const override { return SKIN_ARCHIVE_RESOURCE; }

    // What a screen reader calls the controls the skin shows as pictures
    // only (skin name, spoken name); once the skin is built.
    struct SpokenName {
        const wchar_t* control;
        const wchar_t* name;
    };
    void NameControls(std::initializer_list<SpokenName> names);

    // Sets the bar to value percent, its fore image "prg_full.png" cut to that
    // share of the picture's width. Nothing without a bar.
    static void SetProgressBar(toolkit::CProgress* pBar, int value);

    // A key-down or key-up, plain or system.
    static bool IsKeyMessage(UINT uMsg)
    {
        return uMsg == WM_KEYDOWN || uMsg == WM_KEYUP || uMsg == WM_SYSKEYDOWN || uMsg == WM_SYSKEYUP;
    }

private:
    const wchar_t* m_pszSkinFile;
};
