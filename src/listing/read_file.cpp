#include "listing/read_file.h"

#include <cstring>

namespace quorrin {

ReadFile::ReadFile(NativeFile file, std::uint64_t length) : file_(file), length_(length) {}

ReadFile::ReadFile(std::span<const std::uint8_t> bytes)
    : length_(bytes.size()), window_(bytes.data()), windowStart_(0), windowSize_(bytes.size()) {}

ReadFile::~ReadFile() { Close(); }

void ReadFile::Close() {
  if (file_ != kNoFile) {
    CloseFile(file_);
    file_ = kNoFile;
  }
  window_ = nullptr;
  windowSize_ = 0;
  length_ = 0;
  for (Block& block : blocks_) {
    block = Block{};
  }
}

bool ReadFile::LoadBlock(std::uint64_t offset) {
  if (offset >= length_ || file_ == kNoFile) return false;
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
  // The file may have shrunk: what it no longer holds reads as zeros.
  const std::size_t filled = ReadAt(file_, start, block.bytes.data(), kBlockSize);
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
    if (!InWindow(offset) && (file_ == kNoFile || !LoadBlock(offset) || !InWindow(offset))) {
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
