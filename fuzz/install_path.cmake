qx_fuzz(fuzz_install_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_path_fuzz.cpp
        ${CMAKE_SOURCE_DIR}/plugin/ui/install_path_rules.cpp)
