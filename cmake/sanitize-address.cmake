# Initial cache of the test build under g++'s address and undefined-behaviour
# sanitizers (cmake -C cmake/test-settings.cmake -C cmake/sanitize-address.cmake):
# scripts/test-sanitizers.sh runs the unit tests in it. Any report ends the
# test.
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
# -O1 and line tables only: the reports keep their file and line, and the
# build takes half the time of -O2 -g.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "")
set(_vemra_asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${_vemra_asan}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${_vemra_asan}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
set(VEMRA_BUILD_TESTS ON CACHE BOOL "")
set(VEMRA_BUILD_FUZZERS OFF CACHE BOOL "")
