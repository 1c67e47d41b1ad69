; QXWidgetPlugin.nsh — what a setup script needs to drive QXWidgetPlugin.dll.
;
; Every call takes its arguments from the stack, first argument first, so a
; plug-in call written "QXWidgetPlugin::Name a b" receives a then b. Results come
; back on the stack as text: Pop them right after the call.
;
; Order of use in an installer:
;   1. QXWidgetPlugin::Init                        once, before anything else
;   2. !insertmacro QXW_REGISTER_INSTALL Fn PostFn  the functions that do the work
;   3. QXWidgetPlugin::ShowInstall "<product folder name>"
;      runs the skinned window until the user leaves it. The window starts Fn on
;      a worker thread when the user clicks install, then PostFn on that thread.
;      Fn reads the user's choices (GetInstDir, GetCheckValue), moves the bar
;      (SetProgress) and finally calls InstallFinish to show the finish page.
; In an uninstaller: Init, QXW_REGISTER_UNINSTALL un.Fn, ShowUnInstall; un.Fn
; calls SetUninstProgress and UninstallFinish.

!ifndef QXWIDGETPLUGIN_NSH
!define QXWIDGETPLUGIN_NSH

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

; Reads one of the user's choices into VAR.
!macro QXW_GET_CHECK VAR ID
  QXWidgetPlugin::GetCheckValue ${ID}
  Pop ${VAR}
!macroend

!endif
