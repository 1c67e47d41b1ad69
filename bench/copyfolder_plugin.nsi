; Copies the benchmark tree with the plug-in's CopyFolderTo and records how
; long the copy took, in milliseconds, for run-copyfolder.sh.
Unicode true
!addplugindir /x86-unicode "${PLUGIN_DIR}"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
SilentInstall silent
Name "copy tree with the plug-in"

Section
  QXWidgetPlugin::Init
  System::Call "kernel32::GetTickCount() i .r0"
  QXWidgetPlugin::CopyFolderTo "${SRC}" "${DST}"
  System::Call "kernel32::GetTickCount() i .r1"
  IntOp $2 $1 - $0
  FileOpen $3 "${RESULT}" w
  FileWrite $3 "$2"
  FileClose $3
SectionEnd
