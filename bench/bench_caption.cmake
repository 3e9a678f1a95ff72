# Captions: a five-line caption rendered into a page bitmap at the page scale
# and onto a 600 dpi printer-scale canvas.
add_executable(bench_caption ${CMAKE_CURRENT_LIST_DIR}/caption_bench.cpp)
target_link_libraries(bench_caption PRIVATE folivo_caption benchmark::benchmark)
