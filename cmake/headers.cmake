# Include paths follow the link graph. A target shows its own folder, under the
# folder's path from the source root, and nothing else; what it links shows
# theirs. So #include "plugin/frame/frame.h" compiles only in code that links
# qx_frame. A link in the build tree to the folder stands in for the source
# root, which would show every folder.
# qx_headers(<target> [DIR <folder>] [AS <path>]): DIR defaults to the calling
# folder, AS to DIR's path from the source root.
function(qx_headers target)
  cmake_parse_arguments(H "" "DIR;AS" "" ${ARGN})
  if(NOT H_DIR)
    set(H_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT H_AS)
    file(RELATIVE_PATH H_AS ${CMAKE_SOURCE_DIR} ${H_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${H_AS} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${H_DIR} ${root}/${H_AS} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
