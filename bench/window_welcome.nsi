; The peer of the start-up benchmark: a stock MUI2 welcome page, nothing else.
Unicode true
!include MUI2.nsh
Name "Bench"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_LANGUAGE "SimpChinese"
Section
SectionEnd
