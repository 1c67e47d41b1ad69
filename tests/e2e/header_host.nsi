; A real installer that uses the header's ${QXW_…} defines and writes what
; they answered, one line each, for the test to read. "under" is pushed first
; and read back last: no define may leave or take anything on the stack.
Unicode true
SetCompressor /SOLID lzma
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!addincludedir "${NSIS_DIR}"
!include "QXWidgetPlugin.nsh"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
SilentInstall silent
Name "header host"

Var Out

!macro Put TEXT
  FileWriteUTF16LE $Out "${TEXT}$\r$\n"
!macroend

Section
  FileOpen $Out "$TEMP\qx_header_host.txt" w
  Push "under"
  QXWidgetPlugin::Init

  ${QXW_GetSrcSoftID} $0
  !insertmacro Put "GetSrcSoftID=$0"
  ${QXW_GetCallbackMsg} $0
  !insertmacro Put "GetCallbackMsg=$0"
  ${QXW_GetCallbackWnd} $0
  !insertmacro Put "GetCallbackWnd=$0"
  ${QXW_GetCheckValue} $0 2004
  !insertmacro Put "GetCheckValue 2004=$0"
  ${QXW_GetCheckValue} $0 ${QXW_CHECK_SET_DEFAULT_IME}
  !insertmacro Put "GetCheckValue 2003=$0"
  ${QXW_GetInstDir} $0
  !insertmacro Put "GetInstDir=$0"
  ${QXW_GetCurrRecSoft} $0
  !insertmacro Put "GetCurrRecSoft=$0"
  ${QXW_GoToNextRecSoft} $0
  !insertmacro Put "GoToNextRecSoft=$0"
  ${QXW_GetRecSoftUrl} $0
  !insertmacro Put "GetRecSoftUrl=$0"
  ${QXW_GetRecSoftFileName} $0
  !insertmacro Put "GetRecSoftFileName=$0"
  ${QXW_GetRecSoftMd5} $0
  !insertmacro Put "GetRecSoftMd5=$0"
  ${QXW_GetNeedCalculateMd5} $0
  !insertmacro Put "GetNeedCalculateMd5=$0"
  ${QXW_CompareVersion} $0 "2.0" "10.0"
  !insertmacro Put "CompareVersion 2.0 10.0=$0"
  ${QXW_CompareVersion} $0 "ABC" "abc"
  !insertmacro Put "CompareVersion ABC abc=$0"

  ; The product key: missing, then with one version key, then with two.
  DeleteRegKey HKLM "Software\Talvane Network\VelkIme"
  ${QXW_UninstallServer} $0
  !insertmacro Put "UninstallServer none=[$0]"
  WriteRegStr HKLM "Software\Talvane Network\VelkIme\1.0.2.0" "" ""
  ${QXW_UninstallServer} $0
  !insertmacro Put "UninstallServer one=[$0]"
  WriteRegStr HKLM "Software\Talvane Network\VelkIme\1.0.3.0" "" ""
  ${QXW_UninstallServer} $0
  !insertmacro Put "UninstallServer two=[$0]"
  DeleteRegKey HKLM "Software\Talvane Network\VelkIme"

  ${QXW_GetServiceUninstall} $0
  !insertmacro Put "GetServiceUninstall=$0"
  ${QXW_GetUserTempPath} $0
  !insertmacro Put "GetUserTempPath=$0"
  ${QXW_GetProgramDataDir} $0
  !insertmacro Put "GetProgramDataDir=$0"
  ${QXW_GetSytemDir} $0
  !insertmacro Put "GetSytemDir=$0"
  ${QXW_GetSytemX86Dir} $0
  !insertmacro Put "GetSytemX86Dir=$0"

  ; No installer window: the post goes to no window and leaves $0 alone.
  StrCpy $0 "kept"
  ${QXW_PostInstallerMessage} ${QXW_WM_INST_PROGRESS} 100 0
  !insertmacro Put "after post=$0"

  Pop $0
  !insertmacro Put "bottom=$0"
  FileClose $Out
SectionEnd
