#pragma once
// What the check keeps of the walk: the directories the walk listed, with the
// kind the check reads each as, and what it read of each.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "listing/listing.h"

namespace quorrin::check::internal {

// A maker note's directories are the camera maker's: only the maker-note
// checks read them.
enum class Kind : std::uint8_t { kMain, kSubIfd, kExif, kGps, kInteroperability, kMakerNote };

// An entry as the walk read it.
struct WalkedEntry {
  std::uint64_t address = 0;
  std::uint64_t count = 0;
  std::array<std::uint8_t, 8> field{};
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
};

// Keeps what the check needs of a listing: its directories, what the walk
// read of each (count, entries, next offset) and the rows that say why a
// directory was not listed. The rows' texts are not kept.
class FactsCollector final : public ListingSink {
 public:
  explicit FactsCollector(const std::atomic<bool>* cancel) : cancel_(cancel) {}
  void SetTitle(std::string_view) override {}
  void Clear() override {
    rows_ = 0;
    directories.clear();
    walked.clear();
    notListed.clear();
    noteBytes.clear();
    outside.clear();
    outsideIndex_.clear();
  }
  void AddRow(std::string_view) override { ++rows_; }
  bool RedrawNow() override { return cancel_ == nullptr || !cancel_->load(std::memory_order_relaxed); }
  std::size_t LastIndex() const override { return rows_ == 0 ? 0 : rows_ - 1; }
  void SetCell(std::size_t, Column, std::string_view) override {}
  void SetBadCell(std::size_t, bool) override {}
  bool WantsFacts() const override { return true; }
  bool WantsCellText() const override { return false; }
  void AddDirectory(const DirectoryFacts& directory) override {
    if (directory.id >= directories.size()) directories.resize(directory.id + 1);
    directories[directory.id] = directory;
  }
  void SetFileFacts(const FileFacts& file) override { fileSize_ = file.size; }
  void SetFacts(std::size_t, const RowFacts& facts) override;

  // What points outside a maker note, counted by directory, with the first.
  struct OutsideNote {
    std::uint32_t directory = 0;
    std::uint64_t count = 0;
    std::uint64_t entry = 0;   // the first entry's address
    std::uint64_t target = 0;  // where its values or directory lie
    std::uint16_t tag = 0;
    bool directoryOffset = false;  // the first points to a directory, not to values
  };

  // What the walk read of a directory the check reads (not a maker
  // note's): its count, its entries and its next offset.
  struct Walked {
    bool counted = false;
    std::uint64_t count = 0;
    // Its entries are mostly nonsense and were not listed (RowFacts::nonsense).
    bool nonsense = false;
    std::vector<WalkedEntry> entries;
    bool nextListed = false;
    std::uint64_t nextTarget = 0;  // base + next offset; 0 for a next offset of 0
  };

  std::vector<DirectoryFacts> directories;
  std::vector<Walked> walked;  // by directory id
  std::vector<RowFacts> notListed;
  std::vector<RowFacts> noteBytes;  // notes listed as one block of bytes
  std::vector<OutsideNote> outside;

 private:
  void Outside(std::uint32_t directory, std::uint64_t entry, std::uint16_t tag, std::uint64_t target,
               bool directoryOffset);

  Walked* WalkedOf(std::uint32_t directory);

  std::unordered_map<std::uint32_t, std::size_t> outsideIndex_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t lastEntry_ = 0;
  std::uint16_t lastTag_ = 0;
  const std::atomic<bool>* cancel_;
  std::size_t rows_ = 0;
};

}  // namespace quorrin::check::internal
