# The skin value parsers and the skin document reader.
qx_fuzz(fuzz_skin_values SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_values_fuzz.cpp
        ${CMAKE_SOURCE_DIR}/toolkit/skin/skin_values.cpp
        ${CMAKE_SOURCE_DIR}/toolkit/skin/skin_document.cpp
        ${CMAKE_SOURCE_DIR}/base/safe_xml.cpp LIBS tinyxml)
