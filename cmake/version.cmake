# The one place the DLLs' version lives is project(VERSION) in the top
# CMakeLists.txt; both DLLs carry it in their version resource.
set(QX_PRODUCT_NAME "Velk极速五笔输入法")
set(QX_COMPANY_NAME "Talvane Network")
string(REPLACE "." "," QX_VERSION_COMMAS "${PROJECT_VERSION}")

# qx_version_resource(<dll target> "<file description>")
function(qx_version_resource target description)
  set(QX_VI_FILE_NAME ${target})
  set(QX_VI_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(TARGET ${target} PROPERTY QX_FILE_DESCRIPTION "${description}")
endfunction()
