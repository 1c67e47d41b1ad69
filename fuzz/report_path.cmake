qx_fuzz(fuzz_report_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_path_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/plugin/report/report_rules.cpp)
