# The table engine against its peers on the album schema: shapelib's DBF
# writer and reader (libshp-dev) in the same binary; the sqlite3 command line
# through bench/dbase_sqlite.sh.
find_library(FOLIVO_SHAPELIB shp)
find_path(FOLIVO_SHAPELIB_INCLUDE shapefil.h)
add_executable(bench_dbase ${CMAKE_CURRENT_LIST_DIR}/bench_dbase.cpp)
target_link_libraries(bench_dbase PRIVATE folivo_dbase benchmark::benchmark)
if(FOLIVO_SHAPELIB AND FOLIVO_SHAPELIB_INCLUDE)
  target_sources(bench_dbase PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dbase_shapelib.c)
  target_include_directories(bench_dbase PRIVATE ${FOLIVO_SHAPELIB_INCLUDE})
  target_link_libraries(bench_dbase PRIVATE ${FOLIVO_SHAPELIB})
  target_compile_definitions(bench_dbase PRIVATE FOLIVO_HAVE_SHAPELIB=1)
else()
  message(STATUS "bench_dbase: shapelib (libshp-dev) not found, its peer runs are left out")
endif()
