// What a file lock does alike on every system: it moves, and it is released once.
#include "FileLock.h"

#include <utility>

namespace dbupdate::platform {

FileLock::FileLock(FileLock&& other) noexcept : file_(std::exchange(other.file_, closed)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, closed);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

} // namespace dbupdate::platform
