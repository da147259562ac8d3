#pragma once
// The listing's stack of saved stream positions: whoever reads elsewhere in
// the file pushes the position, seeks, reads, then pops and seeks back.

#include <cstdint>
#include <vector>

#include "listing/read_file.h"

namespace quorrin {

class PositionStack {
 public:
  void Push(std::uint64_t position) { positions_.push_back(position); }
  std::uint64_t Pop() {
    const std::uint64_t position = positions_.back();
    positions_.pop_back();
    return position;
  }
  std::size_t Depth() const { return positions_.size(); }

 private:
  std::vector<std::uint64_t> positions_;
};

// Pushes the stream's position and moves it to offset; on leaving the scope,
// pops the position and sets the stream back to it, in the byte order it had:
// a directory with a byte order of its own changes the stream's for its rows.
class SavedPosition {
 public:
  SavedPosition(PositionStack& stack, ReadFile& file, std::uint64_t offset)
      : stack_(stack), file_(file), littleEndian_(file.LittleEndian()) {
    stack_.Push(file_.Position());
    file_.SetPosition(offset);
  }
  ~SavedPosition() {
    file_.SetPosition(stack_.Pop());
    file_.SetLittleEndian(littleEndian_);
  }
  SavedPosition(const SavedPosition&) = delete;
  SavedPosition& operator=(const SavedPosition&) = delete;

 private:
  PositionStack& stack_;
  ReadFile& file_;
  bool littleEndian_;
};

}  // namespace quorrin
