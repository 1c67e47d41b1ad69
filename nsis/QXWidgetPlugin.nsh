; QXWidgetPlugin.nsh — what a setup script needs to drive QXWidgetPlugin.dll.
; The manual is nsis/README.md beside this file.
;
; Every call takes its arguments from the stack, first argument first, so a
; plug-in call written "QXWidgetPlugin::Name a b" receives a then b. Results come
; back on the stack as text: the ${QXW_…} defines below pop them into a variable.
;
; Order of use in an installer:
;   1. QXWidgetPlugin::Init                        once, before anything else
;   2. !insertmacro QXW_REGISTER_INSTALL Fn PostFn  the functions that do the work
;   3. QXWidgetPlugin::ShowInstall "<product folder name>"
;      runs the skinned window until the user leaves it. The window starts Fn on
;      a worker thread when the user clicks install, then PostFn on that thread.
;      Fn reads the user's choices (GetInstDir, GetCheckValue), moves the bar
;      (SetProgress) and finally calls InstallFinish to show the finish page.
;      ShowInstall returns when the user has left and PostFn has returned.
;      An Fn that returns or aborts without InstallFinish ends the installing
;      page (the window says the install is unfinished), PostFn does not run,
;      and ${QXW_GetInstallResult} answers "2".
;      With /S on the command line there is no window: Fn and PostFn run at
;      once, with the /D= folder or the default one.
; In an uninstaller: Init, QXW_REGISTER_UNINSTALL un.Fn, ShowUnInstall; un.Fn
; calls SetUninstProgress and UninstallFinish.

!ifndef QXWIDGETPLUGIN_NSH
!define QXWIDGETPLUGIN_NSH

; The plug-in is a Unicode x86 DLL: an ANSI installer would hand it 8-bit text
; and read garbage back, and a 64-bit one cannot load it.
!ifndef NSIS_UNICODE
  !error "QXWidgetPlugin needs a Unicode installer: put 'Unicode true' before including QXWidgetPlugin.nsh, and '!addplugindir /x86-unicode <folder of QXWidgetPlugin.dll>'"
!endif
!if ${NSIS_PTR_SIZE} > 4
  !error "QXWidgetPlugin is a 32-bit DLL: build the installer for the x86-unicode target"
!endif

; GetCheckValue identifiers.
!define QXW_CHECK_SET_DEFAULT_IME 2003        ; "1" when "设置为默认输入法" is ticked
!define QXW_CHECK_DELETE_PERSONAL_CONFIG 3000 ; "1" when the uninstaller's delete option is ticked

; Messages another program may post to the installer window (GetCallbackWnd).
!define QXW_WM_INST_PROGRESS 2024        ; wParam = percent; 100 shows the finish page
!define QXW_WM_INST_RECSOFT 2025         ; the rec-soft catalogue is in place
!define QXW_WM_INST_PROGRESS_RATIO 2026  ; wParam = done, lParam = total

; Registers the install function and the post-install function.
!macro QXW_REGISTER_INSTALL FUNC POSTFUNC
  Push $0
  GetFunctionAddress $0 `${FUNC}`
  QXWidgetPlugin::OnSetup $0
  GetFunctionAddress $0 `${POSTFUNC}`
  QXWidgetPlugin::OnSetupPost $0
  Pop $0
!macroend

; Registers the uninstall function (its name begins with "un.").
!macro QXW_REGISTER_UNINSTALL FUNC
  Push $0
  GetFunctionAddress $0 `${FUNC}`
  QXWidgetPlugin::OnUninstall $0
  Pop $0
!macroend

; Reads one of the user's choices into VAR (the same as ${QXW_GetCheckValue}).
!macro QXW_GET_CHECK VAR ID
  !insertmacro QXW_GetCheckValue `${VAR}` `${ID}`
!macroend

; ---- exports that answer something: ${QXW_<Export>} VAR [arguments] ----------

!macro _QXW_ANSWER EXPORT VAR
  QXWidgetPlugin::${EXPORT}
  Pop ${VAR}
!macroend

!macro QXW_GetSrcSoftID VAR
  !insertmacro _QXW_ANSWER GetSrcSoftID `${VAR}`
!macroend
!define QXW_GetSrcSoftID "!insertmacro QXW_GetSrcSoftID"

!macro QXW_GetCallbackWnd VAR
  !insertmacro _QXW_ANSWER GetCallbackWnd `${VAR}`
!macroend
!define QXW_GetCallbackWnd "!insertmacro QXW_GetCallbackWnd"

!macro QXW_GetCallbackMsg VAR
  !insertmacro _QXW_ANSWER GetCallbackMsg `${VAR}`
!macroend
!define QXW_GetCallbackMsg "!insertmacro QXW_GetCallbackMsg"

!macro QXW_GetInstDir VAR
  !insertmacro _QXW_ANSWER GetInstDir `${VAR}`
!macroend
!define QXW_GetInstDir "!insertmacro QXW_GetInstDir"

; How the latest install (GetInstallResult) or uninstall (GetUninstallResult)
; of this run ended, as NSIS's own exit codes: "0" the function called
; InstallFinish / UninstallFinish, "1" none ran (the user left or cancelled),
; "2" it returned or aborted without that call (or /S refused the folder).
; Read it after ShowInstall / ShowUnInstall; SetErrorLevel takes it as it is.
!macro QXW_GetInstallResult VAR
  !insertmacro _QXW_ANSWER GetInstallResult `${VAR}`
!macroend
!define QXW_GetInstallResult "!insertmacro QXW_GetInstallResult"

!macro QXW_GetUninstallResult VAR
  !insertmacro _QXW_ANSWER GetUninstallResult `${VAR}`
!macroend
!define QXW_GetUninstallResult "!insertmacro QXW_GetUninstallResult"

!macro QXW_GetCheckValue VAR ID
  QXWidgetPlugin::GetCheckValue `${ID}`
  Pop ${VAR}
!macroend
!define QXW_GetCheckValue "!insertmacro QXW_GetCheckValue"

!macro QXW_GetCurrRecSoft VAR
  !insertmacro _QXW_ANSWER GetCurrRecSoft `${VAR}`
!macroend
!define QXW_GetCurrRecSoft "!insertmacro QXW_GetCurrRecSoft"

!macro QXW_GoToNextRecSoft VAR
  !insertmacro _QXW_ANSWER GoToNextRecSoft `${VAR}`
!macroend
!define QXW_GoToNextRecSoft "!insertmacro QXW_GoToNextRecSoft"

!macro QXW_GetRecSoftUrl VAR
  !insertmacro _QXW_ANSWER GetRecSoftUrl `${VAR}`
!macroend
!define QXW_GetRecSoftUrl "!insertmacro QXW_GetRecSoftUrl"

!macro QXW_GetRecSoftFileName VAR
  !insertmacro _QXW_ANSWER GetRecSoftFileName `${VAR}`
!macroend
!define QXW_GetRecSoftFileName "!insertmacro QXW_GetRecSoftFileName"

!macro QXW_GetRecSoftMd5 VAR
  !insertmacro _QXW_ANSWER GetRecSoftMd5 `${VAR}`
!macroend
!define QXW_GetRecSoftMd5 "!insertmacro QXW_GetRecSoftMd5"

!macro QXW_GetNeedCalculateMd5 VAR
  !insertmacro _QXW_ANSWER GetNeedCalculateMd5 `${VAR}`
!macroend
!define QXW_GetNeedCalculateMd5 "!insertmacro QXW_GetNeedCalculateMd5"

; "1" with more than one version key below the product key, "0" with one or
; none, and "" when the key cannot be opened (the export then pushes nothing,
; which a plain Pop would take from whatever else is on the stack).
!macro QXW_UninstallServer VAR
  Push "QXW:nothing"
  QXWidgetPlugin::UninstallServer "" ""
  Pop ${VAR}
  StrCmp ${VAR} "QXW:nothing" +4 0
  Exch ${VAR}
  Pop ${VAR}
  Goto +2
  StrCpy ${VAR} ""
!macroend
!define QXW_UninstallServer "!insertmacro QXW_UninstallServer"

!macro QXW_GetServiceUninstall VAR
  QXWidgetPlugin::GetServiceUninstall ""
  Pop ${VAR}
!macroend
!define QXW_GetServiceUninstall "!insertmacro QXW_GetServiceUninstall"

; "1" when A <= B as plain text (letter case ignored), else "0". Not by
; numbers: "10.0" <= "2.0" and "1.0.10" <= "1.0.9".
!macro QXW_CompareVersion VAR A B
  QXWidgetPlugin::CompareVersion `${A}` `${B}`
  Pop ${VAR}
!macroend
!define QXW_CompareVersion "!insertmacro QXW_CompareVersion"

!macro QXW_GetUserTempPath VAR
  !insertmacro _QXW_ANSWER GetUserTempPath `${VAR}`
!macroend
!define QXW_GetUserTempPath "!insertmacro QXW_GetUserTempPath"

!macro QXW_GetProgramDataDir VAR
  !insertmacro _QXW_ANSWER GetProgramDataDir `${VAR}`
!macroend
!define QXW_GetProgramDataDir "!insertmacro QXW_GetProgramDataDir"

!macro QXW_GetSytemX86Dir VAR
  !insertmacro _QXW_ANSWER GetSytemX86Dir `${VAR}`
!macroend
!define QXW_GetSytemX86Dir "!insertmacro QXW_GetSytemX86Dir"

!macro QXW_GetSytemDir VAR
  !insertmacro _QXW_ANSWER GetSytemDir `${VAR}`
!macroend
!define QXW_GetSytemDir "!insertmacro QXW_GetSytemDir"

; ---- the installer window's messages ------------------------------------------

; Posts MSG (2024, 2025 or 2026) with WPARAM and LPARAM to the open installer
; window. Posted, never sent: the window reads these messages from its queue
; only, so NSIS's SendMessage has no effect on them. With no installer window
; open the message goes nowhere. Changes no variable.
!macro QXW_PostInstallerMessage MSG WPARAM LPARAM
  Push `${LPARAM}`
  Push `${WPARAM}`
  QXWidgetPlugin::GetCallbackWnd
  System::Call "user32::PostMessageW(p s, i ${MSG}, p s, p s)"
!macroend
!define QXW_PostInstallerMessage "!insertmacro QXW_PostInstallerMessage"

!endif
