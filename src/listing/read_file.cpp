#include "listing/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

ReadFile::ReadFile(int descriptor, std::uint64_t length) : descriptor_(descriptor), length_(length) {}

ReadFile::ReadFile(std::span<const std::uint8_t> bytes)
    : length_(bytes.size()), window_(bytes.data()), windowStart_(0), windowSize_(bytes.size()) {}

ReadFile::~ReadFile() { Close(); }

void ReadFile::Close() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  window_ = nullptr;
  windowSize_ = 0;
  length_ = 0;
  for (Block& block : blocks_) {
    block = Block{};
  }
}

bool ReadFile::LoadBlock(std::uint64_t offset) {
  if (offset >= length_ || descriptor_ < 0) return false;
  const std::uint64_t start = offset - offset % kBlockSize;
  for (Block& block : blocks_) {
    if (block.start == start) {
      window_ = block.bytes.data();
      windowStart_ = block.start;
      windowSize_ = block.size;
      return true;
    }
  }
  Block& block = blocks_[nextVictim_];
  nextVictim_ = (nextVictim_ + 1) % kCachedBlocks;
  block.bytes.resize(kBlockSize);
  std::size_t filled = 0;
  while (filled < kBlockSize) {
    const ssize_t got = ::pread(descriptor_, block.bytes.data() + filled, kBlockSize - filled,
                                static_cast<off_t>(start + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the file may have shrunk: the rest reads as zeros
    filled += static_cast<std::size_t>(got);
  }
  block.start = start;
  block.size = filled;
  window_ = block.bytes.data();
  windowStart_ = start;
  windowSize_ = filled;
  return true;
}

void ReadFile::Advance(std::uint64_t size) {
  position_ = size > UINT64_MAX - position_ ? UINT64_MAX : position_ + size;
}

void ReadFile::ReadBytesSlowly(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    const std::uint64_t offset = position_;
    if (!InWindow(offset) && (descriptor_ < 0 || !LoadBlock(offset) || !InWindow(offset))) {
      // Past the end of the file, or of what it still holds if it shrank.
      std::memset(out, 0, size);
      Advance(size);
      return;
    }
    const std::uint64_t inWindow = offset - windowStart_;
    std::size_t take = windowSize_ - static_cast<std::size_t>(inWindow);
    if (take > size) take = size;
    std::memcpy(out, window_ + inWindow, take);
    out += take;
    size -= take;
    Advance(take);
  }
}

}  // namespace quorrin
