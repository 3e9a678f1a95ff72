# The data table window on 100,000 records, and folivo-cli album check and
# repair on an album of 10,000 objects.
add_executable(bench_table ${CMAKE_CURRENT_LIST_DIR}/table_bench.cpp)
target_link_libraries(bench_table PRIVATE folivo_album_view benchmark::benchmark)
target_compile_definitions(bench_table PRIVATE FOLIVO_CLI="$<TARGET_FILE:folivo-cli>")
add_dependencies(bench_table folivo-cli)
