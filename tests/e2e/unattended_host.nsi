; A real setup for the unattended and waiting tests: its functions write what
; the plug-in answered to $TEMP\qx_unattended.ini; the post-install and the
; uninstall function take their time before their last write, so a setup that
; ends under them is seen. The install and the uninstall function each call
; ShowInstall / ShowUnInstall once more, which must be refused without
; changing the running setup's result or exit code. With -DNO_INIT it never
; calls Init.
Unicode true
SetCompressor /SOLID lzma
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!addincludedir "${NSIS_DIR}"
!include "LogicLib.nsh"
!include "QXWidgetPlugin.nsh"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
SilentInstall silent
SilentUnInstall silent
Name "unattended host"

!define RESULT "$TEMP\qx_unattended.ini"
!define STATS "$TEMP\qx_unattended_stats"

Var InstallDone
Var PostDone
Var UninstallDone

Function DoInstall
  ${QXW_GetInstDir} $INSTDIR
  ${QXW_GetCheckValue} $0 ${QXW_CHECK_SET_DEFAULT_IME}
  ${QXW_GetCurrRecSoft} $1
  ${QXW_GetCallbackWnd} $2
  WriteINIStr "${RESULT}" install instdir $INSTDIR
  WriteINIStr "${RESULT}" install default_ime $0
  WriteINIStr "${RESULT}" install recsoft $1
  WriteINIStr "${RESULT}" install window $2
  SetOutPath "$INSTDIR\1.0.3.0"
  WriteUninstaller "$INSTDIR\1.0.3.0\Uninstall.exe"
  StrCpy $InstallDone 1
  QXWidgetPlugin::ShowInstall "1.0.3.0"
  QXWidgetPlugin::InstallFinish
FunctionEnd

Function AfterInstall
  Sleep 3000
  FileOpen $0 "$INSTDIR\1.0.3.0\post.txt" w
  FileWrite $0 "post-install done"
  FileClose $0
  StrCpy $PostDone 1
FunctionEnd

Section
!ifndef NO_INIT
  QXWidgetPlugin::Init
!endif
  !insertmacro QXW_REGISTER_INSTALL DoInstall AfterInstall
  QXWidgetPlugin::ShowInstall "1.0.3.0"
  WriteINIStr "${RESULT}" install post_done_at_return "$PostDone"
!ifdef NO_INIT
  QXWidgetPlugin::ShowUnInstall
  WriteINIStr "${RESULT}" noinit returned 1
!endif
  ${If} $InstallDone != 1
    SetErrorLevel 2
  ${EndIf}
SectionEnd

Function un.DoUninstall
  ${QXW_GetCheckValue} $0 ${QXW_CHECK_DELETE_PERSONAL_CONFIG}
  ${QXW_GetCallbackWnd} $1
  WriteINIStr "${RESULT}" uninstall delete_personal $0
  QXWidgetPlugin::UninstallBeginUpload "1.0.3.0" "${STATS}"
  Delete "$INSTDIR\post.txt"
  ; The finish page first: the user may leave while the rest still runs.
  QXWidgetPlugin::UninstallFinish
  QXWidgetPlugin::ShowUnInstall
  Sleep 3000
  StrCpy $UninstallDone 1
FunctionEnd

Section Uninstall
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_UNINSTALL un.DoUninstall
  QXWidgetPlugin::ShowUnInstall
  WriteINIStr "${RESULT}" uninstall done_at_return "$UninstallDone"
  ${If} $UninstallDone != 1
    SetErrorLevel 2
  ${EndIf}
SectionEnd
