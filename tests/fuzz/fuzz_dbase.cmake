# The table engine's fuzz targets: opening and reading a table, compiling and
# evaluating an expression, opening and walking an NDX index.
folivo_add_fuzzer(fuzz_dbf_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_dbf_table.cpp LIBS folivo_dbase)
folivo_add_fuzzer(fuzz_expression SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_expression.cpp LIBS folivo_dbase)
folivo_add_fuzzer(fuzz_ndx SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ndx.cpp LIBS folivo_dbase)
