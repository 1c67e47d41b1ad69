qx_fuzz(fuzz_safe_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/safe_xml_fuzz.cpp
        ${CMAKE_SOURCE_DIR}/base/safe_xml.cpp LIBS tinyxml)
