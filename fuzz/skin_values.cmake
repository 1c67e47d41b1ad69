# The skin value parsers, and the skin document reader when TinyXML is there.
set(QX_SKIN_FUZZ_SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin_values_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/toolkit/skin/skin_values.cpp)
if(TARGET tinyxml)
  qx_fuzz(fuzz_skin_values SOURCES ${QX_SKIN_FUZZ_SOURCES}
          ${CMAKE_SOURCE_DIR}/toolkit/skin/skin_document.cpp
          ${CMAKE_SOURCE_DIR}/toolkit/xml/safe_xml.cpp LIBS tinyxml)
  target_compile_definitions(fuzz_skin_values PRIVATE QX_FUZZ_SKIN_DOCUMENT=1)
else()
  qx_fuzz(fuzz_skin_values SOURCES ${QX_SKIN_FUZZ_SOURCES})
endif()
