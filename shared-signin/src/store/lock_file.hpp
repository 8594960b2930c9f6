#pragma once
// The lock file's operations, one form per operating system; the lock's
// rules (attempts, time-out) are in lock.cpp.

#include <filesystem>
#include <string>

namespace vemra::signin::lock_file {

enum class Attempt { Taken, Exists, Failed };

// Creates `path` with create-new semantics and writes the process id and
// "\n" into it (a failed write is ignored). Failed carries the system's
// message in `error`.
Attempt try_create(const std::filesystem::path& path, std::string& error);

// Deletes the lock file at `path` when it is stale: more than
// kStaleLockAge old, a modification time in the future or one that cannot be
// read never being stale. Of two processes that found the same stale file,
// the second never deletes the fresh file that the first has made since.
// False when nothing was deleted.
bool break_stale(const std::filesystem::path& path);

// Deletes the file; one that cannot be deleted stays until it is stale.
void remove(const std::filesystem::path& path) noexcept;

}  // namespace vemra::signin::lock_file
