/*
 * The platform-independent half of the read stream: reads are served from a window that is either
 * a cached block of the open file or a block of bytes held in memory. The inline ReadBytes copies
 * from the window when it can. Otherwise ReadBytesSlowly calls LoadBlock to move the window, which
 * looks first in memory_ for a stream read whole, then in the eight cached blocks, and else
 * refills the next block in turn. ReadWhole builds the in-memory form, and Close drops everything
 * so that later reads give zeros.
 */
#include "listing/read_file.h"

#include <algorithm>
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
  memory_.clear();
  for (Block& block : blocks_) {
    block = Block{};
  }
}

// start rounds offset down to a block boundary: offset 70000 gives start 65536, and memory_[1] for
// a stream held in memory.
bool ReadFile::LoadBlock(std::uint64_t offset) {
  if (offset >= length_) return false;
  const std::uint64_t start = offset - offset % kBlockSize;
  if (!memory_.empty()) {
    const std::vector<std::uint8_t>& block = memory_[offset / kBlockSize];
    window_ = block.data();
    windowStart_ = start;
    windowSize_ = block.size();
    return true;
  }
  if (file_ == kNoFile) return false;
  for (Block& block : blocks_) {
    if (block.start == start) {
      window_ = block.bytes.get();
      windowStart_ = block.start;
      windowSize_ = block.size;
      return true;
    }
  }
  // Blocks are replaced in turn, not by last use: with eight blocks, the ninth distinct block
  // loaded overwrites the first.
  Block& block = blocks_[nextVictim_];
  nextVictim_ = (nextVictim_ + 1) % kCachedBlocks;
  if (!block.bytes) block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
  // The file may have shrunk: what it no longer holds reads as zeros.
  const std::size_t filled = ReadAt(file_, start, block.bytes.get(), kBlockSize);
  // After a short read, size is below kBlockSize, so InWindow refuses offsets past it and the slow
  // path fills them with zeros.
  block.start = start;
  block.size = filled;
  window_ = block.bytes.get();
  windowStart_ = start;
  windowSize_ = filled;
  return true;
}

std::string ReadFile::TooLongError(std::uint64_t maxInMemory) {
  return "longer than " + std::to_string(maxInMemory >> 20) +
         " MiB, the most read into memory from a pipe or a file that is not regular; save it to a file first";
}

std::unique_ptr<ReadFile> ReadFile::ReadWhole(NativeFile file, std::uint64_t maxInMemory, std::string& error) {
  std::unique_ptr<ReadFile> whole(new ReadFile());
  std::uint64_t length = 0;
  bool failed = false;
  for (;;) {
    if (length >= maxInMemory) {
      // One byte more tells a stream of exactly the bound from a longer one.
      std::uint8_t probe;
      // got 0 means the stream ended exactly at the bound and is kept; a negative got is a read
      // error whose reason ReadSome has set.
      const std::int64_t got = ReadSome(file, &probe, 1, error);
      failed = got != 0;
      if (got > 0) error = TooLongError(maxInMemory);
      break;
    }
    // A block is started only when the last one is full, so every block but the last holds
    // kBlockSize bytes, as LoadBlock's indexing needs.
    if (whole->memory_.empty() || whole->memory_.back().size() == kBlockSize) {
      whole->memory_.emplace_back();
      whole->memory_.back().reserve(kBlockSize);
    }
    std::vector<std::uint8_t>& block = whole->memory_.back();
    const std::size_t filled = block.size();
    block.resize(kBlockSize);
    // room never passes the bound, so length stops exactly at maxInMemory and the probe decides.
    const std::uint64_t room = std::min<std::uint64_t>(kBlockSize - filled, maxInMemory - length);
    const std::int64_t got = ReadSome(file, block.data() + filled, static_cast<std::size_t>(room), error);
    block.resize(filled + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    length += static_cast<std::uint64_t>(got);
  }
  CloseFile(file);
  if (failed) return nullptr;
  // A stream that ends on a block boundary leaves an empty block, started before the read that
  // returned 0; dropping it keeps LoadBlock from serving an empty window.
  if (!whole->memory_.empty() && whole->memory_.back().empty()) whole->memory_.pop_back();
  whole->length_ = length;
  return whole;
}

void ReadFile::Advance(std::uint64_t size) {
  // Saturates instead of wrapping, so a read near the top of the offset range cannot move the
  // position back to small offsets.
  position_ = size > UINT64_MAX - position_ ? UINT64_MAX : position_ + size;
}

void ReadFile::ReadBytesSlowly(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    const std::uint64_t offset = position_;
    // The second InWindow check covers a cached block that ends before offset, as after the file
    // shrank.
    if (!InWindow(offset) && (!LoadBlock(offset) || !InWindow(offset))) {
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
