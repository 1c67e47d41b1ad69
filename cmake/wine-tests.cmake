# Every test executable runs under Wine twice: in a 32-bit prefix and in a 64-bit
# (WoW64) one, each a fresh clone of a template made once per build.
set(QX_WINE_DIR "${CMAKE_BINARY_DIR}/wine")
set(QX_RUNNER "${CMAKE_SOURCE_DIR}/scripts/wine-test.sh")
set(QX_TEMPLATE_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/wine-template.sh")
set(QX_SCREENS "${CMAKE_SOURCE_DIR}/build/screens")  # one place to look at every window state

# Debian's GoogleTest sources; its headers are system headers to our warnings.
set(GTEST_SRC /usr/src/googletest)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

function(qx_wine_templates)
  foreach(arch win32 win64)
    add_test(NAME wine_template_${arch}
      COMMAND ${QX_TEMPLATE_SCRIPT} ${QX_WINE_DIR}/template-${arch} ${arch})
    set_tests_properties(wine_template_${arch} PROPERTIES
      FIXTURES_SETUP wine_${arch} LABELS "${arch};setup" TIMEOUT 600)
  endforeach()
endfunction()

# qx_add_wine_test(<exe target> [UI] [TIMEOUT s] [ARCHS win32 win64] [DPIS 120 ...])
# DPIS: the test runs once more per display DPI given (96 is the plain run),
# as <target>_<arch>_<dpi>dpi.
function(qx_add_wine_test target)
  cmake_parse_arguments(T "UI" "TIMEOUT" "ARCHS;DPIS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_ARCHS)
    set(T_ARCHS win32 win64)
  endif()
  set(ui noui)
  set(labels "")
  if(T_UI)
    set(ui ui)
    set(labels ui)
  endif()
  target_link_options(${target} PRIVATE ${QX_STATIC_LINK})
  foreach(arch ${T_ARCHS})
    add_test(NAME ${target}_${arch}
      COMMAND ${QX_RUNNER} ${arch} ${ui} ${QX_WINE_DIR}/template-${arch} $<TARGET_FILE:${target}>
              --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${target}_${arch}.xml)
    set_tests_properties(${target}_${arch} PROPERTIES
      FIXTURES_REQUIRED wine_${arch} LABELS "${arch};${labels}" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QX_DIST=${QX_DIST};QX_SCREENS=${QX_SCREENS};QX_SOURCE=${CMAKE_SOURCE_DIR};QX_BINARY=${CMAKE_BINARY_DIR}")
    foreach(dpi ${T_DPIS})
      add_test(NAME ${target}_${arch}_${dpi}dpi
        COMMAND ${QX_RUNNER} ${arch} ${ui} ${QX_WINE_DIR}/template-${arch} $<TARGET_FILE:${target}>
                --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${target}_${arch}_${dpi}dpi.xml)
      set_tests_properties(${target}_${arch}_${dpi}dpi PROPERTIES
        FIXTURES_REQUIRED wine_${arch} LABELS "${arch};${labels};dpi" TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QX_WINE_DPI=${dpi};QX_DIST=${QX_DIST};QX_SCREENS=${QX_SCREENS};QX_SOURCE=${CMAKE_SOURCE_DIR};QX_BINARY=${CMAKE_BINARY_DIR}")
    endforeach()
  endforeach()
endfunction()
