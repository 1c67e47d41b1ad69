; A real setup whose functions use what any NSIS script uses on the install
; thread: COM-based instructions, Abort, prompts, /SD, IfSilent, File. It
; writes what it saw to $TEMP\qx_scriptenv.ini. /MODE= picks the case:
;   (none)       shortcut, shell start, apartment; then InstallFinish
;   return       the install function returns without InstallFinish
;   abort        it aborts (Abort)
;   prompt       a box without /SD, one with /SD, IfSilent, then a File whose
;                target is taken by a folder (Abort/Retry/Ignore); then InstallFinish
;   quietprompt  the same without the box that has no /SD (for /S)
; The uninstaller takes (none), return and abort the same way. With
; -DNO_EXIT_CODE the sections set no exit code of their own.
Unicode true
SetCompressor /SOLID lzma
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!addincludedir "${NSIS_DIR}"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "QXWidgetPlugin.nsh"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
SilentInstall silent
SilentUnInstall silent
Name "script env host"
; An upgrade starts where the last install went.
InstallDirRegKey HKLM "Software\QxScriptEnv" "InstallDir"

!define RESULT "$TEMP\qx_scriptenv.ini"
!define PRODUCT "1.0.3.0"

Var Mode

!macro RECORD_SILENT SECTION
  ${If} ${Silent}
    WriteINIStr "${RESULT}" ${SECTION} ifsilent 1
  ${Else}
    WriteINIStr "${RESULT}" ${SECTION} ifsilent 0
  ${EndIf}
!macroend

Function .onInit
  ${GetParameters} $0
  ${GetOptions} $0 "/MODE=" $Mode
FunctionEnd

Function DoInstall
  ${QXW_GetInstDir} $INSTDIR
  WriteINIStr "${RESULT}" install instdir $INSTDIR
  QXWidgetPlugin::SetProgress 20
  SetOutPath "$INSTDIR\${PRODUCT}"
  ReadINIStr $0 "$INSTDIR\${PRODUCT}\count.ini" install runs
  IntOp $0 $0 + 1
  WriteINIStr "$INSTDIR\${PRODUCT}\count.ini" install runs $0
  ${If} $Mode == "return"
    Return
  ${ElseIf} $Mode == "abort"
    Abort "the script gave up"
  ${ElseIf} $Mode == "prompt"
    MessageBox MB_OKCANCEL "qx: a question without /SD" IDOK +3
    WriteINIStr "${RESULT}" prompt plain cancel
    Goto +2
    WriteINIStr "${RESULT}" prompt plain ok
  ${EndIf}
  ${If} $Mode == "prompt"
  ${OrIf} $Mode == "quietprompt"
    MessageBox MB_YESNO "qx: a question with /SD" /SD IDNO IDYES +3
    WriteINIStr "${RESULT}" prompt sd no
    Goto +2
    WriteINIStr "${RESULT}" prompt sd yes
    !insertmacro RECORD_SILENT prompt
    ; The target's place is taken by a folder: File cannot write it.
    ClearErrors
    File "/oname=$INSTDIR\${PRODUCT}\blocked.nsi" "script_env_host.nsi"
    ${If} ${Errors}
      WriteINIStr "${RESULT}" prompt file_error 1
    ${Else}
      WriteINIStr "${RESULT}" prompt file_error 0
    ${EndIf}
  ${EndIf}
  ${If} $Mode == ""
    ; COM-based instructions, as in any install section.
    ClearErrors
    CreateShortcut "$INSTDIR\${PRODUCT}\host.lnk" "$INSTDIR\${PRODUCT}\count.ini"
    ${If} ${Errors}
      WriteINIStr "${RESULT}" com shortcut_error 1
    ${Else}
      WriteINIStr "${RESULT}" com shortcut_error 0
    ${EndIf}
    ExecShell "" "$SYSDIR\cmd.exe" '/c echo shell> "$INSTDIR\${PRODUCT}\shell.txt"' SW_HIDE
    ; Another kind of apartment is refused in the one the thread is in.
    System::Call "ole32::CoInitializeEx(p 0, i 0) i .r0"
    ${If} $0 == 0
    ${OrIf} $0 == 1
      System::Call "ole32::CoUninitialize()"
    ${EndIf}
    WriteINIStr "${RESULT}" com mta_answer $0
  ${EndIf}
  WriteRegStr HKLM "Software\QxScriptEnv" "InstallDir" $INSTDIR
  WriteUninstaller "$INSTDIR\${PRODUCT}\Uninstall.exe"
  QXWidgetPlugin::SetProgress 100
  QXWidgetPlugin::InstallFinish
FunctionEnd

Function AfterInstall
  WriteINIStr "${RESULT}" install post 1
FunctionEnd

Section
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_INSTALL DoInstall AfterInstall
  QXWidgetPlugin::ShowInstall "${PRODUCT}"
  ${QXW_GetInstallResult} $0
  WriteINIStr "${RESULT}" install result $0
  !insertmacro RECORD_SILENT install
!ifndef NO_EXIT_CODE
  SetErrorLevel $0
!endif
SectionEnd

Function un.onInit
  ${GetParameters} $0
  ${GetOptions} $0 "/MODE=" $Mode
FunctionEnd

Function un.DoUninstall
  WriteINIStr "${RESULT}" uninstall ran 1
  ${If} $Mode == "return"
    Return
  ${ElseIf} $Mode == "abort"
    Abort "the script gave up"
  ${EndIf}
  Delete "$INSTDIR\count.ini"
  QXWidgetPlugin::UninstallFinish
FunctionEnd

Section Uninstall
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_UNINSTALL un.DoUninstall
  QXWidgetPlugin::ShowUnInstall
  ${QXW_GetUninstallResult} $0
  WriteINIStr "${RESULT}" uninstall result $0
!ifndef NO_EXIT_CODE
  SetErrorLevel $0
!endif
SectionEnd
