; A minimal real installer: talks to the plug-in through NSIS's own stack and
; writes what came back to a file for the test to read.
Unicode true
SetCompressor /SOLID lzma
!addplugindir /x86-unicode "${PLUGIN_DIR}"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
SilentInstall silent
Name "frame host"

Var Out

Function RegisteredFunction
FunctionEnd

Function Put
  Exch $0
  FileWriteUTF16LE $Out "$0$\r$\n"
  Pop $0
FunctionEnd

Section
  FileOpen $Out "$TEMP\qx_frame_host.txt" w
  QXWidgetPlugin::Init

  QXWidgetPlugin::GetSrcSoftID
  Call Put
  QXWidgetPlugin::GetCallbackMsg
  Call Put
  QXWidgetPlugin::GetCallbackWnd
  Call Put

  ; The plain exports, called as native functions on the same stack.
  System::Call "$PLUGINSDIR\QXWidgetPlugin.dll::PushInt(i -42)"
  Call Put
  Push "0x1F"
  System::Call "$PLUGINSDIR\QXWidgetPlugin.dll::PopInt() i .r1"
  Push "popint=$1"
  Call Put
  System::Call "$PLUGINSDIR\QXWidgetPlugin.dll::PushString(w 'wide 五笔')"
  Call Put

  ; Registration pops exactly its argument and leaves the rest alone.
  Push "sentinel"
  GetFunctionAddress $2 RegisteredFunction
  QXWidgetPlugin::OnSetup $2
  QXWidgetPlugin::OnSetupPost $2
  QXWidgetPlugin::OnUninstall $2
  QXWidgetPlugin::OnRepair "7"
  QXWidgetPlugin::OnInstallRecSoft "8"
  Call Put

  ; An argument far longer than any buffer.
  StrCpy $3 "0123456789012345678901234567890123456789012345678901234567890123456789"
  StrCpy $3 "$3$3$3$3$3$3$3$3"
  QXWidgetPlugin::OnRepair $3
  Push "after-long"
  Call Put

  Push "end"
  Call Put
  FileClose $Out
SectionEnd
