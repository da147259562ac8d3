// The rules of maker notes: a note in no known form, offsets that do not fit
// the note, a note moved since its footer was written, values outside the
// note.

#include <unordered_set>

#include "check/checker.h"

namespace quorrin::check::internal {

void Checker::CheckMakerNotes(const FactsCollector& collector) {
  const auto pathOf = [&](std::uint32_t id) {
    return id < directories_.size() ? directories_[id].facts.path : std::string();
  };
  // Notes listed as one block of bytes.
  std::unordered_set<std::uint64_t> notDirectories;
  for (const RowFacts& row : collector.noteBytes) {
    notDirectories.insert(row.start);
    const std::string_view form = row.directory < directories_.size()
                                      ? directories_[row.directory].facts.note.form
                                      : std::string_view();
    std::string message =
        "The maker note of " + Plural(row.length, "byte", "bytes") + " at " + AddressText(row.start);
    if (form.empty()) {
      message += " is in no form this program knows; it is listed as one block of bytes.";
    } else {
      message += " begins as a note of the form \"" + std::string(form) +
                 "\" but holds no directory that can be read; it is listed as one block of bytes.";
    }
    Add("maker-note-unknown", Severity::kInfo, row.start, row.length, pathOf(row.directory),
        std::move(message), kMakerNoteReference);
  }
  // Offsets that do not fit: once for each note, at its first directory.
  std::unordered_set<std::uint64_t> seen;
  for (const Directory& directory : directories_) {
    const DirectoryFacts& facts = directory.facts;
    const MakerNoteFacts& note = facts.note;
    if (!note.present || notDirectories.contains(note.start) || !seen.insert(note.start).second) continue;
    const std::string& path = facts.path;
    // Where the note lies now, counted as its offsets count (the listing
    // reads a shifted note's values where they lie: its base holds the shift).
    const std::uint64_t liesAt = note.start - (facts.base - static_cast<std::uint64_t>(note.shift));
    if (note.hasWrittenAt && note.writtenAtPastEnd) {
      std::string message = "The maker note's footer or record says it was written at " +
                            HexText(note.writtenAt) + ", past the end of the file.";
      Add("maker-note-moved", Severity::kWarning, facts.offset, 2, path, std::move(message),
          kMakerNoteReference);
    } else if (note.hasWrittenAt && liesAt != note.writtenAt) {
      const auto moved = static_cast<std::int64_t>(liesAt - note.writtenAt);
      std::string message = "The maker note's footer says it was written at " + AddressText(note.writtenAt) +
                            "; it now lies at " + AddressText(liesAt) + ", so its offsets are ";
      AppendDecimalText(message, moved);
      message += " bytes off.";
      Add("maker-note-moved", Severity::kWarning, facts.offset, 2, path, std::move(message),
          kMakerNoteReference);
    } else if (note.shift != 0) {
      std::string message = "The offsets of " + path + " do not fit the note: its values seem shifted by ";
      AppendDecimalText(message, note.shift);
      message += " bytes.";
      Add("maker-note-offsets", Severity::kWarning, facts.offset, 2, path, std::move(message),
          kMakerNoteReference);
    }
  }
  for (const FactsCollector::OutsideNote& outside : collector.outside) {
    const std::string path = pathOf(outside.directory);
    std::string message = "Tag " + Decimal(outside.tag) + " in " + path +
                          (outside.directoryOffset ? " points to a directory at " : " has its values at ") +
                          AddressText(outside.target) + ", outside the maker note";
    if (outside.count > 1) message += "; " + GroupedText(outside.count) + " entries of " + path + " in all";
    message += '.';
    Add("maker-note-outside", Severity::kWarning, outside.entry, 12, path, std::move(message),
        kMakerNoteReference);
  }
}

}  // namespace quorrin::check::internal
