qx_fuzz(fuzz_parse_number SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_number_fuzz.cpp FOLDERS plugin/frame)
