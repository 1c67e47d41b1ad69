qx_fuzz(fuzz_cfg_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/cfg_text_fuzz.cpp ${CMAKE_SOURCE_DIR}/cfgrelay/cfg_text.cpp)
