; Example setup: the skinned installer window and uninstaller window of
; QXWidgetPlugin around a small payload. Build: see nsis/CMakeLists.txt.
Unicode true
SetCompressor /SOLID lzma
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!addincludedir "${NSIS_DIR}"
!include "QXWidgetPlugin.nsh"

!define PRODUCT_FOLDER "1.0.3.0"
Name "Velk极速五笔输入法"
OutFile "${OUT_FILE}"
RequestExecutionLevel admin
SilentInstall silent
SilentUnInstall silent
InstallDir "$PROGRAMFILES\VelkIme\VelkImeWubi"

; Runs on the plug-in's worker thread while the window shows its progress.
Function DoInstall
  QXWidgetPlugin::GetInstDir
  Pop $INSTDIR
  QXWidgetPlugin::SetProgress 10
  SetOutPath "$INSTDIR\${PRODUCT_FOLDER}"
  File "payload\readme.txt"
  QXWidgetPlugin::SetProgress 60
  !insertmacro QXW_GET_CHECK $0 ${QXW_CHECK_SET_DEFAULT_IME}
  WriteINIStr "$INSTDIR\${PRODUCT_FOLDER}\setup.ini" "install" "default_ime" $0
  WriteUninstaller "$INSTDIR\${PRODUCT_FOLDER}\Uninstall.exe"
  QXWidgetPlugin::SetProgress 100
  QXWidgetPlugin::InstallFinish
FunctionEnd

Function AfterInstall
  WriteINIStr "$INSTDIR\${PRODUCT_FOLDER}\setup.ini" "install" "post" "done"
FunctionEnd

Section
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_INSTALL DoInstall AfterInstall
  QXWidgetPlugin::ShowInstall "${PRODUCT_FOLDER}"
SectionEnd

Function un.DoUninstall
  QXWidgetPlugin::SetUninstProgress 30
  !insertmacro QXW_GET_CHECK $0 ${QXW_CHECK_DELETE_PERSONAL_CONFIG}
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\setup.ini"
  QXWidgetPlugin::SetUninstProgress 100
  QXWidgetPlugin::UninstallFinish
FunctionEnd

Section Uninstall
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_UNINSTALL un.DoUninstall
  QXWidgetPlugin::ShowUnInstall
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
