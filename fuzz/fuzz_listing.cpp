// Fuzz target: checks the structure of its input as quorrin-check does, then
// lists it as a TIFF file through the engine, as the program does, and checks that the listing ends in an
// orderly way with cells that are safe to save, and that its saved and JSON forms are well formed. Any byte
// order, classic or BigTIFF, any sub-directory path: the input decides. An input whose listing names a Sub
// IFDs or Interoperability entry is listed once more with sub-IFDs walked, so that both ways are fuzzed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "check/check.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/read_file.h"
#include "listing/row_store.h"
#include "listing_checks.h"

namespace {

// Lower than the program's limits so that inputs that multiply rows stay
// fast to run; the limit logic is the same at any size.
constexpr quorrin::ListingLimits kFuzzLimits{
    .maxRows = 20'000, .maxCellBytes = 4u << 20, .maxBadEntries = 100, .maxReadCost = 8u << 20};
// The reading one row may do past the listing's bound before the next row
// stops it: an entry rendered by the entry reader and again by a dictionary
// reader, each at most 64 KiB of text from at most 32,768 values of 8 bytes
// read in two reads (about 0.8 MB each).
constexpr std::uint64_t kMaxReadCostOfOneRow = 2u << 20;
// Writing the listing out is checked on listings up to this many rows.
constexpr std::size_t kMaxRowsToWrite = 20'000;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "listing check failed: %s\n", what.c_str());
  std::abort();
}

void CheckWritten(const quorrin::RowStore& rows, const quorrin::ListingOutcome& outcome) {
  std::string saved;
  quorrin::AppendSavedHeader(saved, rows.Title(), "\n");
  std::string json = "{\"file\":";
  quorrin::AppendJsonString(json, rows.Title());
  json += ",\"rows\":[";
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    quorrin::RowCells cells;
    json += r == 0 ? "[" : ",[";
    for (int c = 0; c < quorrin::kColumnCount; ++c) {
      cells[static_cast<std::size_t>(c)] = rows.Cell(r, c);
      if (c > 0) json += ',';
      quorrin::AppendJsonString(json, rows.Cell(r, c));
    }
    json += ']';
    quorrin::AppendSavedRow(saved, cells, "\n");
  }
  json += "],\"stop\":";
  quorrin::AppendJsonString(json, outcome.Message());
  json += '}';
  if (std::string problem = quorrin::checks::CheckSavedListing(saved, rows.RowCount(), "\n");
      !problem.empty()) {
    Fail(problem);
  }
  if (std::string problem = quorrin::checks::JsonReader(json).CheckDocument(); !problem.empty())
    Fail(problem);
}

// Lists the input, checks the listing; true when it names a pointer that
// only the sub-IFD walk follows.
bool ListAndCheck(const std::uint8_t* data, std::size_t size, const quorrin::ListingLimits& limits) {
  quorrin::ReadFile file(std::span<const std::uint8_t>(data, size));
  quorrin::RowStore rows;
  const quorrin::ListingOutcome outcome = quorrin::ListTIFF(file, "fuzz.tif", rows, limits);
  if (std::string problem = quorrin::checks::CheckListing(rows, outcome, limits); !problem.empty()) {
    Fail(problem);
  }
  if (file.ReadCost() > limits.maxReadCost + kMaxReadCostOfOneRow) {
    Fail("the listing read past its bound: " + std::to_string(file.ReadCost()));
  }
  if (rows.RowCount() <= kMaxRowsToWrite) CheckWritten(rows, outcome);
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    const std::string_view identification = rows.Cell(r, quorrin::kIdentification);
    if (identification == "Sub IFDs" || identification == "Interoperability tag") return true;
  }
  return false;
}

}  // namespace

// The structural check of the input: it ends within the limits, and every
// finding has a code, a message and a reference.
void CheckStructure(const std::uint8_t* data, std::size_t size) {
  quorrin::ReadFile file(std::span<const std::uint8_t>(data, size));
  quorrin::check::CheckOptions options;
  options.limits = kFuzzLimits;
  options.maxFindings = 2'000;
  const quorrin::check::CheckReport report = quorrin::check::CheckTIFF(file, options);
  if (report.findings.size() > options.maxFindings) Fail("more findings than the limit");
  for (const quorrin::check::Finding& finding : report.findings) {
    if (finding.code.empty() || finding.message.empty() || finding.reference.empty()) {
      Fail("a finding without code, message or reference");
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckStructure(data, size);
  if (ListAndCheck(data, size, kFuzzLimits)) {
    quorrin::ListingLimits subIfds = kFuzzLimits;
    subIfds.subIfds = true;
    ListAndCheck(data, size, subIfds);
  }
  return 0;
}
