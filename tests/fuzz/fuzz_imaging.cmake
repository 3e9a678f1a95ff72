# One fuzz target per picture decoder of the imaging layer.
foreach(format JPEG PNG TIFF GIF BMP PCX Targa PortablePixmap WebP HEIF)
  string(TOLOWER ${format} name)
  folivo_add_fuzzer(fuzz_image_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_imaging.cpp LIBS folivo_imaging)
  target_compile_definitions(fuzz_image_${name} PRIVATE FUZZ_FORMAT=${format})
endforeach()
