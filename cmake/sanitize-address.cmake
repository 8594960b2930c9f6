# Initial cache of the test build under g++'s address and undefined-behaviour
# sanitizers (cmake -C cmake/test-settings.cmake -C cmake/sanitize-address.cmake):
# scripts/test-sanitizers.sh runs the unit tests in it. Any report ends the
# test.
include(${CMAKE_CURRENT_LIST_DIR}/sanitize-common.cmake)
set(_vemra_asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${_vemra_asan}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${_vemra_asan}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS "-fsanitize=address,undefined" CACHE STRING "")
