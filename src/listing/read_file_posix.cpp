// The file stream's platform part on Linux and other POSIX systems.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listing/read_file.h"

namespace quorrin {

std::unique_ptr<ReadFile> ReadFile::Open(const std::string& path, std::string& error) {
  // O_NONBLOCK so that a FIFO given by mistake cannot block the open; it is
  // refused below as not a regular file.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    error = std::strerror(errno);
    ::close(descriptor);
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    ::close(descriptor);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "not a regular file";
    ::close(descriptor);
    return nullptr;
  }
  return std::unique_ptr<ReadFile>(new ReadFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

std::size_t ReadFile::ReadAt(NativeFile file, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  const int descriptor = static_cast<int>(file);
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::pread(descriptor, out + filled, size - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

void ReadFile::CloseFile(NativeFile file) { ::close(static_cast<int>(file)); }

}  // namespace quorrin

#endif  // !_WIN32
