# The page canvas: repainting a page of photos during a drag (offscreen), the
# bitmap pool filling up with and without sharing, and the hit test.
add_executable(bench_canvas ${CMAKE_CURRENT_LIST_DIR}/canvas_bench.cpp)
target_link_libraries(bench_canvas PRIVATE folivo_canvas benchmark::benchmark)
