#pragma once
// The read stream of a listing: read-only, byte order set from the header,
// and reads past the end of the file yield zero bytes for the missing part.
//
// A file is read through a small cache of blocks, so that a listing reads only
// the directories and values it shows, however large the file. Opening,
// reading at an offset and closing are the platform's part, one file per
// platform: read_file_posix.cpp and read_file_windows.cpp.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin {

// The unsigned number held in size bytes (1 to 8), in either byte order:
// the one decoder of the program's numbers. Where the size is a constant,
// as on the hot paths, it is one load and at most one byte swap.
template <std::size_t kSize>
std::uint64_t DecodeUnsigned(const std::uint8_t* bytes, bool littleEndian) {
  static_assert(kSize == 2 || kSize == 4 || kSize == 8);
  constexpr bool kNativeLittle = std::endian::native == std::endian::little;
  if constexpr (kSize == 2) {
    std::uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return littleEndian == kNativeLittle ? value : __builtin_bswap16(value);
  } else if constexpr (kSize == 4) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return littleEndian == kNativeLittle ? value : __builtin_bswap32(value);
  } else {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return littleEndian == kNativeLittle ? value : __builtin_bswap64(value);
  }
}
inline std::uint64_t DecodeUnsigned(const std::uint8_t* bytes, std::size_t size, bool littleEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) {
    const std::uint64_t byte = bytes[littleEndian ? size - 1 - i : i];
    value = value << 8 | byte;
  }
  return value;
}

class ReadFile {
 public:
  // Opens a file read-only; path is UTF-8 on Windows, and "-" is standard
  // input. A regular file is read where the listing needs it; standard input
  // and every other file that is not regular (a pipe, a FIFO, a device) are
  // read whole into memory first, up to maxInMemory bytes. On failure
  // returns nullptr and sets error to the reason ("No such file or
  // directory", "Is a directory"), the same texts on every platform.
  static std::unique_ptr<ReadFile> Open(const std::string& path, std::string& error,
                                        std::uint64_t maxInMemory = kMaxInMemory);
  // The most bytes read into memory from a file that is not regular.
  static constexpr std::uint64_t kMaxInMemory = std::uint64_t{512} << 20;
  // The reason Open gives past it.
  static std::string TooLongError(std::uint64_t maxInMemory);

  // A stream over bytes in memory, which must outlive the stream.
  explicit ReadFile(std::span<const std::uint8_t> bytes);
  ~ReadFile();
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  // Length of the file when it was opened.
  std::uint64_t Length() const { return length_; }
  // How many bytes of the file lie at or after offset.
  std::uint64_t BytesFrom(std::uint64_t offset) const { return offset < length_ ? length_ - offset : 0; }
  // How many values of size bytes, laid end to end from offset, begin
  // inside the file; nothing wraps, however large offset is.
  std::uint64_t ValuesBeginningInFile(std::uint64_t offset, std::uint64_t size) const {
    const std::uint64_t bytes = BytesFrom(offset);
    return bytes == 0 ? 0 : (bytes - 1) / size + 1;
  }
  // True when the size bytes at offset lie wholly within the file.
  bool Contains(std::uint64_t offset, std::uint64_t size) const {
    return offset <= length_ && size <= length_ - offset;
  }

  std::uint64_t Position() const { return position_; }
  void SetPosition(std::uint64_t position) { position_ = position; }

  bool LittleEndian() const { return littleEndian_; }
  void SetLittleEndian(bool littleEndian) { littleEndian_ = littleEndian; }

  std::uint8_t ReadU8() {
    std::uint8_t byte;
    ReadBytes(&byte, 1);
    return byte;
  }
  std::int8_t ReadS8() { return static_cast<std::int8_t>(ReadU8()); }
  std::uint16_t ReadU16() {
    std::uint8_t bytes[2];
    ReadBytes(bytes, sizeof bytes);
    return Decode16(bytes);
  }
  std::int16_t ReadS16() { return static_cast<std::int16_t>(ReadU16()); }
  std::uint32_t ReadU32() {
    std::uint8_t bytes[4];
    ReadBytes(bytes, sizeof bytes);
    return Decode32(bytes);
  }
  std::int32_t ReadS32() { return static_cast<std::int32_t>(ReadU32()); }
  // Fills out with the next size bytes; bytes past the end of the file are 0.
  // Inline for the common case, bytes that lie wholly in the current block,
  // since a listing reads mostly two, four and twelve bytes at a time.
  void ReadBytes(std::uint8_t* out, std::size_t size) {
    readCost_ += size + kReadCallCost;
    if (InWindow(position_) && size <= windowSize_ - (position_ - windowStart_)) {
      std::memcpy(out, window_ + (position_ - windowStart_), size);
      position_ += size;
      return;
    }
    ReadBytesSlowly(out, size);
  }

  // What the reads so far have cost: their bytes, and kReadCallCost for each
  // read besides, since rendering many small values costs more per byte than
  // copying text. A listing bounds it, so that a file cannot make it render
  // the same values again and again without end.
  std::uint64_t ReadCost() const { return readCost_; }
  static constexpr std::uint64_t kReadCallCost = 8;

  // Numbers held in bytes already read, in the file's byte order.
  std::uint16_t Decode16(const std::uint8_t* bytes) const {
    return static_cast<std::uint16_t>(DecodeUnsigned<2>(bytes, littleEndian_));
  }
  std::uint32_t Decode32(const std::uint8_t* bytes) const {
    return static_cast<std::uint32_t>(DecodeUnsigned<4>(bytes, littleEndian_));
  }
  std::uint64_t Decode64(const std::uint8_t* bytes) const { return DecodeUnsigned<8>(bytes, littleEndian_); }

  // Releases the file; later reads yield zero bytes.
  void Close();

 private:
  // A file descriptor, or a Windows HANDLE.
  using NativeFile = std::intptr_t;
  static constexpr NativeFile kNoFile = -1;

  ReadFile(NativeFile file, std::uint64_t length);
  ReadFile() = default;

  // Reads file from where it stands to its end into memory, in blocks, and
  // closes it; nullptr with error set past maxInMemory bytes or on a read
  // error. ReadSome is the platform's part: up to size bytes, 0 at the end,
  // -1 on an error, whose reason it sets.
  static std::unique_ptr<ReadFile> ReadWhole(NativeFile file, std::uint64_t maxInMemory, std::string& error);
  static std::int64_t ReadSome(NativeFile file, std::uint8_t* out, std::size_t size, std::string& error);

  // The platform's part. ReadAt reads up to size bytes at offset and returns
  // how many it got: fewer only at the end of the file (or on a read error).
  static std::size_t ReadAt(NativeFile file, std::uint64_t offset, std::uint8_t* out, std::size_t size);
  static void CloseFile(NativeFile file);

  // Makes the block holding offset the current one; false past the end.
  bool LoadBlock(std::uint64_t offset);
  void Advance(std::uint64_t size);
  void ReadBytesSlowly(std::uint8_t* out, std::size_t size);
  bool InWindow(std::uint64_t offset) const {
    return offset >= windowStart_ && offset - windowStart_ < windowSize_;
  }

  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kCachedBlocks = 8;

  struct Block {
    std::uint64_t start = UINT64_MAX;
    std::size_t size = 0;
    // Left uninitialised: only the bytes read are ever served, and a batch
    // opens thousands of files.
    std::unique_ptr<std::uint8_t[]> bytes;
  };

  NativeFile file_ = kNoFile;
  std::uint64_t length_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t readCost_ = 0;
  bool littleEndian_ = false;

  // The bytes that reads are served from: a cached block, or the whole buffer
  // of an in-memory stream.
  const std::uint8_t* window_ = nullptr;
  std::uint64_t windowStart_ = 0;
  std::size_t windowSize_ = 0;

  std::array<Block, kCachedBlocks> blocks_;
  std::size_t nextVictim_ = 0;
  // A file read whole into memory: its bytes in blocks of kBlockSize.
  std::vector<std::vector<std::uint8_t>> memory_;
};

// What separates a file's name from its folder in a path.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The file's name in a path: what follows its last separator.
inline std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = path.find_last_of(kPathSeparators);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace quorrin
