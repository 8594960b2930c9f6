# Initial cache of the libFuzzer build (cmake -C cmake/libfuzzer.cmake):
# clang 16 with libc++, since g++ has no libFuzzer and clang 14 cannot read
# libstdc++ 12's C++23. Every library is compiled with the address and
# undefined-behaviour sanitizers and libFuzzer's coverage; the build holds
# only the fuzz targets (tests/fuzz), which scripts/fuzz.sh builds and runs.
set(CMAKE_C_COMPILER clang-16 CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER clang++-16 CACHE FILEPATH "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(_vemra_fuzz_flags "-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${_vemra_fuzz_flags}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "-stdlib=libc++ ${_vemra_fuzz_flags}" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-stdlib=libc++ -fsanitize=address,undefined" CACHE STRING "")
set(VEMRA_BUILD_TESTS OFF CACHE BOOL "")
set(VEMRA_LIBFUZZER ON CACHE BOOL "")
