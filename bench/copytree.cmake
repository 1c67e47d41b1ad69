# CopyFolderTo's tree copy against a plain copy loop and a listing-and-size
# loop, in one run (bench/run-copytree.sh runs it in both prefixes).
add_executable(copytree_bench ${CMAKE_CURRENT_LIST_DIR}/copytree_bench.cpp)
target_link_libraries(copytree_bench PRIVATE qx_sysops)
target_link_options(copytree_bench PRIVATE -municode)
if(QX_BENCH)
  qx_add_wine_test(copytree_bench TIMEOUT 1800)
  set_tests_properties(copytree_bench_win32 copytree_bench_win64 PROPERTIES LABELS bench)
else()
  target_link_options(copytree_bench PRIVATE ${QX_STATIC_LINK})
endif()
