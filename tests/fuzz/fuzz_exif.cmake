# The EXIF reader over JPEG and TIFF files.
folivo_add_fuzzer(fuzz_exif
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_exif.cpp
  LIBS folivo_exif)
