qx_fuzz(fuzz_zip_archive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_archive_fuzz.cpp ${CMAKE_SOURCE_DIR}/toolkit/resource/zip_archive.cpp
  LIBS z)
