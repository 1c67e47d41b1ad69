# Start-up of the installer skin's window against an NSIS MUI2 welcome page
# (bench/run-window.sh runs both under one Wine prefix).
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE qx_toolkit psapi)
target_link_options(window_bench PRIVATE ${QX_STATIC_LINK} -municode)
