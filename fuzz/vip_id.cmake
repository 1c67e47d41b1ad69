qx_fuzz(fuzz_vip_id SOURCES ${CMAKE_CURRENT_LIST_DIR}/vip_id_fuzz.cpp)
