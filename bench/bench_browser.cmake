# The photo browser: listing a folder and painting the grid's first screen,
# and scrolling through the whole folder page by page (see
# bench/browser_scroll.sh for the folder of photos and the djpeg floor).
add_executable(bench_browser ${CMAKE_CURRENT_LIST_DIR}/browser_bench.cpp)
target_link_libraries(bench_browser PRIVATE folivo_browser benchmark::benchmark)
