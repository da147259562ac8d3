// Fuzz target: checks the structure of its input as quorrin-check does, then
// lists it as a TIFF file through the engine, as the program does, and checks
// that the listing ends in an orderly way with cells that are safe to save,
// and that its saved and JSON forms are well formed. Any byte order, classic
// or BigTIFF, any sub-directory path: the input decides. An input whose
// listing names a Sub IFDs or Interoperability entry is listed once more with
// sub-IFDs walked, and one that names a Maker note or DNG private data once
// more with maker notes listed (and sub-IFDs walked too where both apply), so
// that every way is fuzzed. Each input is
// also mapped, and its byte map must cover it exactly and write well-formed
// JSON.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "model/byte_map.h"
#include "model/byte_map_text.h"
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
// The map's limits, lower than the program's for the same reason; the map
// is written out up to this many ranges.
constexpr quorrin::MapLimits kFuzzMapLimits{
    .maxRanges = 100'000, .maxDataValues = 1'000'000, .maxProbes = 1'000'000, .maxListedOverlaps = 1000};
constexpr std::size_t kMaxRangesToWrite = 20'000;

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

// What the listing of an input names that only a walk on request lists.
struct OnRequest {
  bool subIfds = false;
  bool makerNotes = false;
};

// Lists the input and checks the listing.
OnRequest ListAndCheck(const std::uint8_t* data, std::size_t size, const quorrin::ListingLimits& limits) {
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
  OnRequest named;
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    const std::string_view identification = rows.Cell(r, quorrin::kIdentification);
    if (identification == "Sub IFDs" || identification == "Interoperability tag") named.subIfds = true;
    if (identification == "Manufacturer notes" || identification == "DNG private data") named.makerNotes = true;
  }
  return named;
}

// Directories of nonsense are read entry by entry (--all-findings) when the
// input's last byte is odd, by the check and the map alike.
bool ReadsNonsense(const std::uint8_t* data, std::size_t size) { return size > 0 && data[size - 1] % 2 != 0; }

// Maps the input, each strip on its own when the input's first byte is odd,
// and checks the map and its JSON form, and that the structural check's
// layout findings (report) tell the map's story.
void MapAndCheck(const std::uint8_t* data, std::size_t size, const quorrin::check::CheckReport& report) {
  quorrin::ReadFile file(std::span<const std::uint8_t>(data, size));
  quorrin::MapOptions options;
  options.eachStrip = size > 0 && data[0] % 2 != 0;
  options.limits = kFuzzMapLimits;
  options.listing = kFuzzLimits;
  options.nonsenseEntries = ReadsNonsense(data, size);
  const quorrin::ByteMap map = quorrin::MapTIFF(file, "fuzz.tif", options);
  if (std::string problem = quorrin::checks::CheckByteMap(map); !problem.empty()) Fail("map: " + problem);
  // Every range kept, and at most one unused run before each and after the last.
  if (map.ranges.size() > 2 * kFuzzMapLimits.maxRanges + 1) Fail("the map kept more ranges than its bound");
  if (!options.eachStrip) {
    if (std::string problem = quorrin::checks::CheckLayoutAgrees(map, report); !problem.empty()) {
      Fail("check and map: " + problem);
    }
  }
  if (map.ranges.size() <= kMaxRangesToWrite) {
    const std::string json = quorrin::ByteMapText(map, quorrin::TextFormat::kJson);
    if (std::string problem = quorrin::checks::JsonReader(json).CheckDocument(); !problem.empty()) {
      Fail("map JSON: " + problem);
    }
  }
}

}  // namespace

// The structural check of the input: it ends within the limits, and every
// finding has a code, a message and a reference.
quorrin::check::CheckReport CheckStructure(const std::uint8_t* data, std::size_t size) {
  quorrin::ReadFile file(std::span<const std::uint8_t>(data, size));
  quorrin::check::CheckOptions options;
  options.limits = kFuzzLimits;
  options.mapLimits = kFuzzMapLimits;
  options.maxFindings = 2'000;
  options.allFindings = ReadsNonsense(data, size);
  const quorrin::check::CheckReport report = quorrin::check::CheckTIFF(file, options);
  if (report.findings.size() > options.maxFindings) Fail("more findings than the limit");
  for (const quorrin::check::Finding& finding : report.findings) {
    if (finding.code.empty() || finding.message.empty() || finding.reference.empty()) {
      Fail("a finding without code, message or reference");
    }
  }
  return report;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorrin::check::CheckReport report = CheckStructure(data, size);
  const OnRequest named = ListAndCheck(data, size, kFuzzLimits);
  if (named.makerNotes) {
    quorrin::ListingLimits makerNotes = kFuzzLimits;
    makerNotes.makerNotes = true;
    ListAndCheck(data, size, makerNotes);
  }
  if (named.subIfds) {
    quorrin::ListingLimits subIfds = kFuzzLimits;
    subIfds.subIfds = true;
    subIfds.makerNotes = named.makerNotes;
    ListAndCheck(data, size, subIfds);
  }
  MapAndCheck(data, size, report);
  return 0;
}
