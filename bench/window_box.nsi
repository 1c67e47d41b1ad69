; A plain message box, with the plug-in loaded first (-DWITH_PLUGIN) or not.
Unicode true
!ifdef WITH_PLUGIN
!addplugindir /x86-unicode "${PLUGIN_DIR}"
!endif
Name "Bench"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
SilentInstall silent
Section
!ifdef WITH_PLUGIN
  QXWidgetPlugin::Init
!endif
  MessageBox MB_OK "Bench: the setup is ready to continue. Press OK to go on with the next step."
SectionEnd
