; A real setup as far as its first window: the plug-in's installer window.
Unicode true
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!include "QXWidgetPlugin.nsh"
Name "Bench"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
SilentInstall silent
Function DoInstall
FunctionEnd
Function AfterInstall
FunctionEnd
Section
  QXWidgetPlugin::Init
  !insertmacro QXW_REGISTER_INSTALL DoInstall AfterInstall
  QXWidgetPlugin::ShowInstall "Bench"
SectionEnd
