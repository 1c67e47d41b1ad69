# The DPI arithmetic and the picture reduction filter.
qx_fuzz(fuzz_scale SOURCES ${CMAKE_CURRENT_LIST_DIR}/scale_fuzz.cpp
        ${CMAKE_SOURCE_DIR}/toolkit/scale/dpi_scale.cpp ${CMAKE_SOURCE_DIR}/toolkit/scale/resample.cpp)
