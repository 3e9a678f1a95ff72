# Align, distribute and the inspector: one application of the dialog's
# settings to a selection, and a page change from the inspector.
add_executable(bench_arrange ${CMAKE_CURRENT_LIST_DIR}/arrange_bench.cpp)
target_link_libraries(bench_arrange PRIVATE folivo_canvas benchmark::benchmark)
