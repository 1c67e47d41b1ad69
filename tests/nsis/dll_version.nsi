; Compiles only when !getdllversion reads the expected version from DLL.
; makensis -DDLL=<path> -DEXPECTED=<a.b.c.d> -DOUT_FILE=<exe> dll_version.nsi
Unicode true
!getdllversion "${DLL}" QXV_
!if "${QXV_1}.${QXV_2}.${QXV_3}.${QXV_4}" != "${EXPECTED}"
  !error "${DLL} carries version ${QXV_1}.${QXV_2}.${QXV_3}.${QXV_4}, the build says ${EXPECTED}"
!endif
!echo "${DLL}: ${QXV_1}.${QXV_2}.${QXV_3}.${QXV_4}"
OutFile "${OUT_FILE}"
Section
SectionEnd
