// The file stream's platform part on Linux and other POSIX systems.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listing/read_file.h"

namespace quorrin {

std::unique_ptr<ReadFile> ReadFile::Open(const std::string& path, std::string& error, std::uint64_t maxInMemory) {
  // O_NONBLOCK so that a FIFO that nobody writes to cannot block the open;
  // the reads below wait for its writer, and end at once without one.
  const int descriptor = path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                     : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    if (path != "-") ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return ReadWhole(descriptor, maxInMemory, error);
  }
  return std::unique_ptr<ReadFile>(new ReadFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

std::int64_t ReadFile::ReadSome(NativeFile file, std::uint8_t* out, std::size_t size, std::string& error) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(file), out, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    // Standard input left non-blocking by whoever started us: wait for it.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      struct pollfd ready {static_cast<int>(file), POLLIN, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    error = std::strerror(errno);
    return -1;
  }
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
