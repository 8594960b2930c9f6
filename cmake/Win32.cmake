# The Windows build: the parts of the program that need no web engine, with
# their Windows platform layers (Credential Manager, the lock and marker
# files, `reg`, `cmd`), and their tests, run under Wine.
#
# Debian has no mingw-w64 builds of the web view, libcurl or Brotli: the
# window, the sign-in web calls and the asset provider are left out.

find_package(Threads REQUIRED)

# Header-only libraries of the build machine, reached through a folder of
# links so that no other host header is seen by the cross compiler.
set(VEMRA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VEMRA_HOST_HEADERS})
foreach(entry nlohmann asio asio.hpp)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing (nlohmann-json3-dev, libasio-dev)")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${VEMRA_HOST_HEADERS}/${entry} SYMBOLIC)
endforeach()

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${VEMRA_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

add_library(asio INTERFACE)
target_include_directories(asio SYSTEM INTERFACE ${VEMRA_HOST_HEADERS})
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED _WIN32_WINNT=0x0A00)
target_link_libraries(asio INTERFACE Threads::Threads ws2_32 mswsock)

if(VEMRA_BUILD_TESTS)
  enable_testing()
  # GoogleTest from Debian's sources (package googletest), built for Windows.
  set(VEMRA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # (It defines GTest::gtest, GTest::gtest_main and GTest::gmock itself.)
  add_subdirectory(${VEMRA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

add_subdirectory(utf8)
add_subdirectory(shell/url)
add_subdirectory(shell/core)
add_subdirectory(config)
add_subdirectory(shared-signin)
add_subdirectory(src/main)
if(VEMRA_BUILD_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/tests/win32/CMakeLists.txt)
  add_subdirectory(tests/win32)
endif()
