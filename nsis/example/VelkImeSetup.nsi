; Example setup: the skinned installer window and uninstaller window of
; QXWidgetPlugin around a small payload. Build: see nsis/CMakeLists.txt.
Unicode true
SetCompressor /SOLID lzma
; makensis would store each File's modification time, which in a checkout is
; the time of the checkout: without it two builds of one commit are the same
; setup, and an installed file is dated by its install.
SetDateSave off
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!addincludedir "${NSIS_DIR}"
!include "LogicLib.nsh"
!include "QXWidgetPlugin.nsh"

!define PRODUCT_FOLDER "1.0.3.0"
Name "Velk极速五笔输入法"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
; Aware of the display scale from the start: on Windows before 10 version
; 1607 the plug-in would otherwise make the process so before its first window.
ManifestDPIAware true
; The skinned windows replace NSIS's own pages and dialogs.
SilentInstall silent
SilentUnInstall silent
InstallDir "$PROGRAMFILES\VelkIme\VelkImeWubi"

; Runs on the plug-in's worker thread while the window shows its progress.
Function DoInstall
  ${QXW_GetInstDir} $INSTDIR
  QXWidgetPlugin::SetProgress 10
  SetOutPath "$INSTDIR\${PRODUCT_FOLDER}"
  File "payload\readme.txt"
  QXWidgetPlugin::SetProgress 60
  ${QXW_GetCheckValue} $0 ${QXW_CHECK_SET_DEFAULT_IME}
  WriteINIStr "$INSTDIR\${PRODUCT_FOLDER}\setup.ini" "install" "default_ime" $0
  ; The user's own data lives outside the install folder; the uninstaller
  ; removes it only when asked to.
  ${QXW_GetUserTempPath} $1
  CreateDirectory $1
  WriteINIStr "$1\personal.ini" "words" "learned" "0"
  WriteUninstaller "$INSTDIR\${PRODUCT_FOLDER}\Uninstall.exe"
  ; Given the uninstaller's folder, the shortcuts need no window, so an
  ; unattended (/S) install gets them too.
  QXWidgetPlugin::SlientCreateStartMenuLink "$INSTDIR\${PRODUCT_FOLDER}" "${PRODUCT_FOLDER}"
  QXWidgetPlugin::SetProgress 100
  QXWidgetPlugin::InstallFinish
FunctionEnd

; Runs on the same worker thread after DoInstall, while the finish page shows
; (with /S, right after DoInstall): the work the user need not watch.
; ShowInstall returns only after it.
Function AfterInstall
  ; The recommended programs the user left ticked. Fetching and starting them
  ; is the script's own business; this example only notes them.
  ${QXW_GetCurrRecSoft} $0
  ${DoWhile} $0 == 1
    ${QXW_GetRecSoftUrl} $1
    ${QXW_GetRecSoftFileName} $2
    WriteINIStr "$INSTDIR\${PRODUCT_FOLDER}\setup.ini" "recsoft" $2 $1
    ${QXW_GoToNextRecSoft} $0
  ${Loop}
  WriteINIStr "$INSTDIR\${PRODUCT_FOLDER}\setup.ini" "install" "post" "done"
FunctionEnd

Section
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_INSTALL DoInstall AfterInstall
  QXWidgetPlugin::ShowInstall "${PRODUCT_FOLDER}"
  ; 0 installed, 1 the user left without installing, 2 the install function
  ; ended without InstallFinish (or /S refused the folder).
  ${QXW_GetInstallResult} $0
  SetErrorLevel $0
SectionEnd

Function un.DoUninstall
  QXWidgetPlugin::SetUninstProgress 30
  ${QXW_GetCheckValue} $0 ${QXW_CHECK_DELETE_PERSONAL_CONFIG}
  ${If} $0 == 1
    ${QXW_GetUserTempPath} $1
    RMDir /r $1
  ${EndIf}
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\setup.ini"
  QXWidgetPlugin::DeleteStartMenuLink
  QXWidgetPlugin::SetUninstProgress 100
  QXWidgetPlugin::UninstallFinish
FunctionEnd

Section Uninstall
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_UNINSTALL un.DoUninstall
  QXWidgetPlugin::ShowUnInstall
  ${QXW_GetUninstallResult} $0
  ${If} $0 == 0
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
  ; 1 after 取消, 2 unfinished: the product stays, and so does its uninstaller.
  SetErrorLevel $0
SectionEnd
