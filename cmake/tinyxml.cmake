# TinyXML 2.6.2 from Debian's source package, without its STL mode (prepared by
# scripts/bootstrap.sh), built here as a static library for whichever toolchain
# is active.
set(TINYXML_SRC "${CMAKE_SOURCE_DIR}/.deps/tinyxml/nostl")
if(NOT EXISTS "${TINYXML_SRC}/tinyxml.h")
  message(FATAL_ERROR "TinyXML source missing: run scripts/bootstrap.sh")
endif()
add_library(tinyxml STATIC
  ${TINYXML_SRC}/tinyxml.cpp ${TINYXML_SRC}/tinyxmlparser.cpp
  ${TINYXML_SRC}/tinyxmlerror.cpp ${TINYXML_SRC}/tinystr.cpp)
target_include_directories(tinyxml SYSTEM PUBLIC ${TINYXML_SRC})
set_target_properties(tinyxml PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(tinyxml PRIVATE -w)
if(WIN32)
  # The C runtime DLL's own printf and scanf: the C99 versions MinGW links in
  # otherwise add 45 KB for TinyXML's plain %d and %g.
  target_compile_definitions(tinyxml PRIVATE __USE_MINGW_ANSI_STDIO=0)
endif()
