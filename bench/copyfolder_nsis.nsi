; Copies the benchmark tree with the installer's own CopyFiles and records how
; long the copy took, in milliseconds, for run-copyfolder.sh.
Unicode true
OutFile "${OUT_FILE}"
RequestExecutionLevel user
SilentInstall silent
Name "copy tree with CopyFiles"

Section
  System::Call "kernel32::GetTickCount() i .r0"
  CopyFiles /SILENT "${SRC}\*.*" "${DST}"
  System::Call "kernel32::GetTickCount() i .r1"
  IntOp $2 $1 - $0
  FileOpen $3 "${RESULT}" w
  FileWrite $3 "$2"
  FileClose $3
SectionEnd
