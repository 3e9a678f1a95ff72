# The album session: a page of 20 photos shown from its page copies and with
# the copies made anew, Save Layout, and folivo-cli album add of 100 photos,
# each beside the djpeg -scale 1/8 (and cp) loop it is measured against.
add_executable(bench_album ${CMAKE_CURRENT_LIST_DIR}/album_bench.cpp)
target_link_libraries(bench_album PRIVATE folivo_album benchmark::benchmark)
target_compile_definitions(bench_album PRIVATE FOLIVO_CLI="$<TARGET_FILE:folivo-cli>")
add_dependencies(bench_album folivo-cli)
