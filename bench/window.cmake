# Start-up of a real setup showing the installer window against an NSIS MUI2
# welcome page (bench/run-window.sh builds the setups and runs them under one
# Wine prefix through this driver).
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE psapi)
target_link_options(window_bench PRIVATE ${QX_STATIC_LINK} -municode)
