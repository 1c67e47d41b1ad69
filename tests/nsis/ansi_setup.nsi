; An ANSI installer that includes the header: makensis must refuse it.
Unicode false
!include "QXWidgetPlugin.nsh"
OutFile "ansi_setup.exe"
Section
  QXWidgetPlugin::Init
SectionEnd
