# `make screenshots`: the program that takes the screenshots' call and
# keeps the bytes of each screen (packaging/screenshots draws them).
add_executable(capture_screens tests/e2e/capture_screens.cc)
target_link_libraries(capture_screens PRIVATE hrmd_test_support util)
