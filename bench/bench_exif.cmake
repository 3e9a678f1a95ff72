# The EXIF reader: one photo's camera data and its summary.
add_executable(bench_exif ${CMAKE_CURRENT_LIST_DIR}/exif_bench.cpp)
target_link_libraries(bench_exif PRIVATE folivo_exif benchmark::benchmark)
target_compile_definitions(bench_exif PRIVATE FOLIVO_BENCH_DATA="${PROJECT_SOURCE_DIR}/tests/data/exif")
