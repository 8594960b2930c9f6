# What the sanitizer builds of the tests share (included by
# cmake/sanitize-address.cmake and cmake/sanitize-thread.cmake): the unit
# tests, no fuzz targets.
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
# -O1 and line tables only: the reports keep their file and line, and the
# build takes half the time of -O2 -g.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "")
set(VEMRA_BUILD_TESTS ON CACHE BOOL "")
set(VEMRA_BUILD_FUZZERS OFF CACHE BOOL "")
