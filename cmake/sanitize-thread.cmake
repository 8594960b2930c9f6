# Initial cache of the test build under g++'s thread sanitizer
# (cmake -C cmake/test-settings.cmake -C cmake/sanitize-thread.cmake):
# scripts/test-sanitizers.sh runs the runtime, device-lock and sign-out watcher
# tests in it. Any report fails the test.
include(${CMAKE_CURRENT_LIST_DIR}/sanitize-common.cmake)
set(CMAKE_C_FLAGS "-fsanitize=thread" CACHE STRING "")
# asio orders its queues with std::atomic_thread_fence, which the thread
# sanitizer does not model (at worst it reports a race that a fence rules
# out); g++ warns at each use.
set(CMAKE_CXX_FLAGS "-fsanitize=thread -Wno-tsan" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=thread" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS "-fsanitize=thread" CACHE STRING "")
