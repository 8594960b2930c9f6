# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which std::thread and std::mutex need). The cross-built tests run
# under Wine: ctest starts each through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEMRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEMRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEMRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VEMRA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEMRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One program file each, with no mingw run-time DLL to carry along.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VEMRA_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VEMRA_WINE)
  find_program(VEMRA_WINE wine)
endif()
if(VEMRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEMRA_WINE})
endif()
