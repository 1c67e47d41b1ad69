qx_fuzz(fuzz_version_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/version_text_fuzz.cpp FOLDERS plugin/sysops)
