qx_fuzz(fuzz_setup_command_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_command_line_fuzz.cpp
        ${CMAKE_SOURCE_DIR}/plugin/frame/setup_command_line.cpp)
