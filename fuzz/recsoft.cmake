qx_fuzz(fuzz_recsoft SOURCES ${CMAKE_CURRENT_LIST_DIR}/recsoft_fuzz.cpp
        ${CMAKE_SOURCE_DIR}/plugin/recsoft/rec_soft_document.cpp
        ${CMAKE_SOURCE_DIR}/base/safe_xml.cpp LIBS tinyxml)
