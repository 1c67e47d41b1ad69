; A real uninstaller as far as its first window: with -DWITH_PLUGIN the
; plug-in's uninstaller window, else the peer, a stock MUI2 confirm page.
; Running the setup built from this writes the uninstaller to ${UNINST_FILE};
; start that with _?=<folder> so that it runs in place instead of from a copy.
Unicode true
!ifdef WITH_PLUGIN
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!include "QXWidgetPlugin.nsh"
SilentUnInstall silent
!else
!include MUI2.nsh
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_LANGUAGE "SimpChinese"
!endif
Name "Bench"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
SilentInstall silent
Section
  WriteUninstaller "${UNINST_FILE}"
SectionEnd
!ifdef WITH_PLUGIN
Function un.DoUninstall
FunctionEnd
!endif
Section Uninstall
!ifdef WITH_PLUGIN
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_UNINSTALL un.DoUninstall
  QXWidgetPlugin::ShowUnInstall
!endif
SectionEnd
