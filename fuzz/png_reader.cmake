qx_fuzz(fuzz_png_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_reader_fuzz.cpp ${CMAKE_SOURCE_DIR}/toolkit/resource/png_reader.cpp
  LIBS z)
