#pragma once
// One walk into two sinks: the check reads the file's directories and its
// byte map from the same walk, so that the two cannot see different files.

#include "listing/listing_row.h"

namespace quorrin {

class TeeSink final : public ListingSink {
 public:
  TeeSink(ListingSink& first, ListingSink& second) : first_(first), second_(second) {}

  void SetTitle(std::string_view title) override {
    first_.SetTitle(title);
    second_.SetTitle(title);
  }
  void Clear() override {
    first_.Clear();
    second_.Clear();
  }
  void AddRow(std::string_view address) override {
    first_.AddRow(address);
    second_.AddRow(address);
  }
  // Both are given every row, so both number them alike.
  std::size_t LastIndex() const override { return first_.LastIndex(); }
  void SetCell(std::size_t row, Column column, std::string_view text) override {
    first_.SetCell(row, column, text);
    second_.SetCell(row, column, text);
  }
  void SetBadCell(std::size_t row, bool bad) override {
    first_.SetBadCell(row, bad);
    second_.SetBadCell(row, bad);
  }
  void NoteBadTag(std::size_t row, const BadTagNote& note) override {
    first_.NoteBadTag(row, note);
    second_.NoteBadTag(row, note);
  }
  bool RedrawNow() override {
    const bool firstGoesOn = first_.RedrawNow();
    return second_.RedrawNow() && firstGoesOn;
  }
  bool WantsFacts() const override { return first_.WantsFacts() || second_.WantsFacts(); }
  bool WantsCellText() const override { return first_.WantsCellText() || second_.WantsCellText(); }
  void SetFileFacts(const FileFacts& file) override {
    first_.SetFileFacts(file);
    second_.SetFileFacts(file);
  }
  void AddDirectory(const DirectoryFacts& directory) override {
    first_.AddDirectory(directory);
    second_.AddDirectory(directory);
  }
  void SetFacts(std::size_t row, const RowFacts& facts) override {
    first_.SetFacts(row, facts);
    second_.SetFacts(row, facts);
  }
  void Finish() override {
    first_.Finish();
    second_.Finish();
  }

 private:
  ListingSink& first_;
  ListingSink& second_;
};

}  // namespace quorrin
