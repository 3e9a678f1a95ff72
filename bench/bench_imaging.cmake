# Imaging: JPEG decode, thumbnail path and encode in process (see
# bench/imaging_thumbs.sh for the comparison with djpeg, cjpeg and others).
add_executable(bench_imaging ${CMAKE_CURRENT_LIST_DIR}/imaging_bench.cpp)
target_link_libraries(bench_imaging PRIVATE folivo_imaging benchmark::benchmark)
