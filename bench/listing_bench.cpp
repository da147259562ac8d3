// Microbenchmarks of the listing's hot paths: the text forms, the entry
// reader, the dictionary look-up, and whole listings into memory and text;
// and the byte map and the structural check of the same files, beside their
// listing, so that their cost on top of the listing can be read off.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "check/check.h"
#include "model/byte_map.h"
#include "model/byte_map_text.h"
#include "model/structure_diff.h"
#include "model/structure_diff_text.h"
#include "listing/dictionary.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/read_tag.h"
#include "listing/row_store.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin::bench {
namespace {

using testing::TiffBuilder;

// Numbers of every size, so that no digit count dominates.
const std::vector<std::uint64_t>& SampleNumbers() {
  static const std::vector<std::uint64_t> numbers = [] {
    std::vector<std::uint64_t> values;
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 1024; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      values.push_back(x >> (i % 64));
    }
    return values;
  }();
  return numbers;
}

const std::vector<double>& SampleDoubles() {
  static const std::vector<double> doubles = [] {
    std::vector<double> values;
    for (std::uint64_t n : SampleNumbers()) {
      const auto numerator = static_cast<std::uint32_t>(n);
      const auto denominator = static_cast<std::uint32_t>(n >> 40) % 1000 + 1;
      values.push_back(static_cast<double>(numerator) / denominator);
    }
    return values;
  }();
  return doubles;
}

// The text forms returning a new string, as a caller that keeps nothing would use them.
template <std::string (*Form)(std::uint64_t)>
void NumberForm(benchmark::State& state) {
  const auto& numbers = SampleNumbers();
  for (auto _ : state) {
    for (std::uint64_t n : numbers) benchmark::DoNotOptimize(Form(n));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers.size()));
}

// The same forms appended to one reused buffer, as the walk uses them.
template <void (*Append)(std::string&, std::uint64_t)>
void AppendNumberForm(benchmark::State& state) {
  const auto& numbers = SampleNumbers();
  std::string buffer;
  for (auto _ : state) {
    for (std::uint64_t n : numbers) {
      buffer.clear();
      Append(buffer, n);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers.size()));
}

std::string DecimalOf(std::uint64_t n) { return DecimalText(static_cast<std::int64_t>(n)); }
void AppendDecimalOf(std::string& out, std::uint64_t n) {
  AppendDecimalText(out, static_cast<std::int64_t>(n));
}

void AppendGroupedOf(std::string& out, std::uint64_t n) {
  tags::AppendGroupedNumber(out, static_cast<std::int64_t>(n));
}

BENCHMARK(NumberForm<HexText>)->Name("HexText");
BENCHMARK(AppendNumberForm<AppendHexText>)->Name("AppendHexText");
BENCHMARK(NumberForm<Hex8Text>)->Name("Hex8Text");
BENCHMARK(AppendNumberForm<AppendHex8Text>)->Name("AppendHex8Text");
BENCHMARK(NumberForm<DecimalOf>)->Name("DecimalText");
BENCHMARK(AppendNumberForm<AppendDecimalOf>)->Name("AppendDecimalText");
BENCHMARK(AppendNumberForm<AppendGroupedOf>)->Name("AppendGroupedNumber");

void BM_DoubleText(benchmark::State& state) {
  const auto& doubles = SampleDoubles();
  for (auto _ : state) {
    for (double d : doubles) benchmark::DoNotOptimize(DoubleText(d));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(doubles.size()));
}
BENCHMARK(BM_DoubleText)->Name("DoubleText");

void BM_AppendDoubleText(benchmark::State& state) {
  const auto& doubles = SampleDoubles();
  std::string buffer;
  for (auto _ : state) {
    for (double d : doubles) {
      buffer.clear();
      AppendDoubleText(buffer, d);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(doubles.size()));
}
BENCHMARK(BM_AppendDoubleText)->Name("AppendDoubleText");

// One directory of entries of one kind; ReadTag reads all of them in turn.
constexpr std::uint32_t kEntriesPerRead = 1024;

enum EntryKind : int {
  kShortEntry,
  kLongEntry,
  kAsciiEntry,
  kRationalEntry,
  kSRationalEntry,
  kRational3Entry
};

std::vector<std::uint8_t> DirectoryOf(EntryKind kind) {
  TiffBuilder b;
  std::vector<TiffBuilder::Entry> entries;
  constexpr std::uint16_t kFirstTag = 1000;  // a tag the reader renders by type only
  for (std::uint32_t i = 0; i < kEntriesPerRead; ++i) {
    const auto tag = static_cast<std::uint16_t>(kFirstTag + i);
    switch (kind) {
      case kShortEntry:
        entries.push_back(b.Short(tag, {static_cast<std::uint16_t>(i)}));
        break;
      case kLongEntry:
        entries.push_back(b.Long(tag, {i * 7919}));
        break;
      case kAsciiEntry:
        entries.push_back(b.Ascii(tag, "Camera model " + std::to_string(i)));
        break;
      case kRationalEntry:
        entries.push_back(b.Rational(tag, {{i, 100}}));
        break;
      case kSRationalEntry:
        entries.push_back(b.Rational(tag, {{i, 3}}, kSRational));
        break;
      case kRational3Entry:
        entries.push_back(b.Rational(tag, {{48, 1}, {51, 1}, {i, 100}}));
        break;
    }
  }
  b.AddIfd(entries);
  return b.Bytes();
}

void BM_ReadTag(benchmark::State& state) {
  const auto kind = static_cast<EntryKind>(state.range(0));
  const std::vector<std::uint8_t> bytes = DirectoryOf(kind);
  ReadFile file(bytes);
  file.SetLittleEndian(true);
  IfdEntry entry;
  constexpr std::uint64_t kFirstEntry = 8 + 2;
  for (auto _ : state) {
    file.SetPosition(kFirstEntry);
    for (std::uint32_t i = 0; i < kEntriesPerRead; ++i) {
      ReadTag(file, entry);
      benchmark::DoNotOptimize(entry.ValueText.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntriesPerRead);
}
BENCHMARK(BM_ReadTag)
    ->Name("ReadTag")
    ->ArgName("kind")
    ->Arg(kShortEntry)
    ->Arg(kLongEntry)
    ->Arg(kAsciiEntry)
    ->Arg(kRationalEntry)
    ->Arg(kSRationalEntry)
    ->Arg(kRational3Entry);

// Reads every entry of the file's first directory.
std::vector<IfdEntry> FirstDirectoryEntries(ReadFile& file) {
  file.SetPosition(0);
  file.SetLittleEndian(file.ReadU16() == 0x4949);
  file.SetPosition(4);
  file.SetPosition(file.ReadU32());
  const std::uint16_t count = file.ReadU16();
  std::vector<IfdEntry> entries(count);
  for (IfdEntry& entry : entries) ReadTag(file, entry);
  return entries;
}

// The dictionary look-up and rendering for the entries of a directory: the
// DNG-like file's known tags, or every tag number of a full directory.
void DescribeEntries(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  ReadFile file(bytes);
  const std::vector<IfdEntry> entries = FirstDirectoryEntries(file);
  testing::CountingSink sink;
  Listing listing(file, sink, ListingLimits{.maxRows = SIZE_MAX, .maxCellBytes = UINT64_MAX});
  for (auto _ : state) {
    for (const IfdEntry& entry : entries) {
      sink.AddRow({});
      benchmark::DoNotOptimize(tags::DescribeEntry(listing, entry, tags::kMainDictionary));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}

void BM_DescribeKnownTags(benchmark::State& state) {
  static const std::vector<std::uint8_t> bytes = DngLikeFile();
  DescribeEntries(state, bytes);
}
BENCHMARK(BM_DescribeKnownTags)->Name("DescribeEntry/dng-like");

void BM_DescribeEveryTagNumber(benchmark::State& state) {
  static const std::vector<std::uint8_t> bytes = FullDirectoriesFile(1);
  DescribeEntries(state, bytes);
}
BENCHMARK(BM_DescribeEveryTagNumber)->Name("DescribeEntry/every-tag-number");

const std::vector<std::uint8_t>& FullDirectories(int directories) {
  static std::map<int, std::vector<std::uint8_t>> files;
  auto [it, added] = files.try_emplace(directories);
  if (added) it->second = FullDirectoriesFile(directories);
  return it->second;
}

// A whole listing held in memory, as the window holds it.
void BM_ListIntoRowStore(benchmark::State& state) {
  const auto& bytes = FullDirectories(static_cast<int>(state.range(0)));
  std::size_t rows = 0;
  std::size_t memory = 0;
  for (auto _ : state) {
    RowStore store;
    ReadFile file(bytes);
    ListTIFF(file, "bench.tif", store);
    rows = store.RowCount();
    memory = store.MemoryBytes();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["bytes_per_row"] = static_cast<double>(memory) / static_cast<double>(rows);
  state.counters["rows_per_s"] = benchmark::Counter(
      static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListIntoRowStore)
    ->Name("ListIntoRowStore")
    ->ArgName("directories")
    ->Arg(kMillionRowDirectories / 2)
    ->Arg(kMillionRowDirectories)
    ->Unit(benchmark::kMillisecond);

// A whole listing written as tab-separated text, from a file on disk, as
// quorrin-list runs it.
void BM_ListFileAsText(benchmark::State& state) {
  const auto& bytes = FullDirectories(static_cast<int>(state.range(0)));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quorrin-bench-" + std::to_string(state.range(0)) + ".tif");
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      state.SkipWithError("cannot write the benchmark file");
      return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  std::FILE* devNull = std::fopen("/dev/null", "wb");
  std::size_t rows = 0;
  for (auto _ : state) {
    TextListingWriter writer(devNull, TextFormat::kTsv);
    ListTIFF(path.string(), writer);
    rows = writer.LastIndex() + 1;
    writer.EndDocument({});
  }
  std::fclose(devNull);
  std::filesystem::remove(path);
  state.counters["rows_per_s"] = benchmark::Counter(
      static_cast<double>(rows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListFileAsText)
    ->Name("ListFileAsText")
    ->ArgName("directories")
    ->Arg(kMillionRowDirectories / 2)
    ->Arg(kMillionRowDirectories)
    ->Unit(benchmark::kMillisecond);

void BM_ListChainAsText(benchmark::State& state) {
  static const std::vector<std::uint8_t> bytes = DirectoryChainFile(kChainDirectories);
  std::FILE* devNull = std::fopen("/dev/null", "wb");
  for (auto _ : state) {
    TextListingWriter writer(devNull, TextFormat::kTsv);
    ReadFile file(bytes);
    ListTIFF(file, "chain.tif", writer);
    writer.EndDocument({});
  }
  std::fclose(devNull);
}
BENCHMARK(BM_ListChainAsText)->Name("ListChainAsText")->Unit(benchmark::kMillisecond);

// A generated file written to disk for the time of one benchmark, so that
// the listing and the map read it as quorrin-list does.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
      : path_(std::filesystem::temp_directory_path() / ("quorrin-bench-" + name)) {
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    written_ = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr) written_ = std::fclose(out) == 0 && written_;
  }
  ~TemporaryFile() { std::filesystem::remove(path_); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  bool Written() const { return written_; }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  bool written_ = false;
};

// The whole map written as tab-separated text to /dev/null, as
// `quorrin-list --map` (eachStrip: --map-all) runs it.
void MapAsText(benchmark::State& state, const std::string& path, bool eachStrip) {
  std::FILE* devNull = std::fopen("/dev/null", "wb");
  MapOptions options;
  options.eachStrip = eachStrip;
  std::size_t ranges = 0;
  for (auto _ : state) {
    const ByteMap map = MapTIFF(path, options);
    WriteByteMap(devNull, map, TextFormat::kTsv);
    ranges = map.ranges.size();
  }
  std::fclose(devNull);
  state.counters["ranges"] = static_cast<double>(ranges);
  state.counters["range_bytes"] = static_cast<double>(ranges * sizeof(MapRange));
}

// The listing as tab-separated text to /dev/null, as quorrin-list runs it.
void ListAsText(benchmark::State& state, const std::string& path) {
  std::FILE* devNull = std::fopen("/dev/null", "wb");
  for (auto _ : state) {
    TextListingWriter writer(devNull, TextFormat::kTsv);
    ListTIFF(path, writer);
    writer.EndDocument({});
  }
  std::fclose(devNull);
}

// The map of million-rows.tif beside its listing (ListFileAsText/16 lists
// the same file).
void BM_MapMillionRows(benchmark::State& state) {
  const TemporaryFile file("map-million-rows.tif", FullDirectories(kMillionRowDirectories));
  if (!file.Written()) return state.SkipWithError("cannot write the benchmark file");
  MapAsText(state, file.Path(), false);
}
BENCHMARK(BM_MapMillionRows)->Name("MapFileAsText/million-rows")->Unit(benchmark::kMillisecond);

const std::vector<std::uint8_t>& TiledBigTiff(std::uint64_t tiles) {
  static std::map<std::uint64_t, std::vector<std::uint8_t>> files;
  auto [it, added] = files.try_emplace(tiles);
  if (added) it->second = TiledBigTiffFile(tiles);
  return it->second;
}

// The map of a BigTIFF of many tiles: its contiguous tiles one range, or
// (each = 1) every tile a range of its own; and its listing, which does not
// read the tile offsets at all.
void BM_MapTiles(benchmark::State& state) {
  const auto tiles = static_cast<std::uint64_t>(state.range(0));
  const TemporaryFile file("map-tiles.tif", TiledBigTiff(tiles));
  if (!file.Written()) return state.SkipWithError("cannot write the benchmark file");
  MapAsText(state, file.Path(), state.range(1) != 0);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles));
}
BENCHMARK(BM_MapTiles)
    ->Name("MapFileAsText/tiles")
    ->ArgNames({"tiles", "each"})
    ->Args({kManyTiles / 10, 0})
    ->Args({kManyTiles, 0})
    ->Args({kManyTiles / 10, 1})
    ->Args({kManyTiles, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ListTiles(benchmark::State& state) {
  const TemporaryFile file("list-tiles.tif", TiledBigTiff(kManyTiles));
  if (!file.Written()) return state.SkipWithError("cannot write the benchmark file");
  ListAsText(state, file.Path());
}
BENCHMARK(BM_ListTiles)->Name("ListFileAsText/tiles:10000000")->Unit(benchmark::kMillisecond);

// The check of a file beside the listing of the same file, both read from
// disk as quorrin-list and quorrin-check read them: million-rows.tif (16
// full directories) and chain-10000.tif (10,000 small pages).
const std::vector<std::uint8_t>& CheckedFile(int which) {
  if (which == 0) return FullDirectories(kMillionRowDirectories);
  static const std::vector<std::uint8_t> chain = DirectoryChainFile(kChainDirectories);
  return chain;
}

void BM_ListBesideCheck(benchmark::State& state) {
  const TemporaryFile file("list-checked.tif", CheckedFile(static_cast<int>(state.range(0))));
  if (!file.Written()) return state.SkipWithError("cannot write the benchmark file");
  ListAsText(state, file.Path());
}
BENCHMARK(BM_ListBesideCheck)
    ->Name("CheckCost/list")
    ->ArgName("chain")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State& state) {
  const TemporaryFile file("checked.tif", CheckedFile(static_cast<int>(state.range(0))));
  if (!file.Written()) return state.SkipWithError("cannot write the benchmark file");
  std::size_t findings = 0;
  for (auto _ : state) {
    const check::CheckReport report = check::CheckTIFF(file.Path());
    findings = report.findings.size();
    benchmark::DoNotOptimize(findings);
  }
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_Check)->Name("CheckCost/check")->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// quorrin-list --diff of two million-row files, read from disk, its text to
// /dev/null: million-rows.tif against a copy of itself (every value and
// directory compared and found the same) and against the same file written
// big-endian (every value compared with its bytes turned). ListFileAsText/16
// lists one of them.
void BM_DiffMillionRows(benchmark::State& state) {
  const TemporaryFile a("diff-a.tif", FullDirectories(kMillionRowDirectories));
  const bool bigEndianB = state.range(0) != 0;
  const TemporaryFile b("diff-b.tif", bigEndianB ? FullDirectoriesFile(kMillionRowDirectories, false)
                                                 : FullDirectories(kMillionRowDirectories));
  if (!a.Written() || !b.Written()) return state.SkipWithError("cannot write the benchmark files");
  std::FILE* devNull = std::fopen("/dev/null", "wb");
  std::string error;
  std::size_t entries = 0;
  for (auto _ : state) {
    const std::unique_ptr<ReadFile> fileA = ReadFile::Open(a.Path(), error);
    const std::unique_ptr<ReadFile> fileB = ReadFile::Open(b.Path(), error);
    const StructureDiff diff = DiffTIFF(*fileA, "a.tif", *fileB, "b.tif");
    WriteStructureDiff(devNull, diff, TextFormat::kTsv);
    entries = diff.entries.size();
  }
  std::fclose(devNull);
  state.counters["entries_listed"] = static_cast<double>(entries);
}
BENCHMARK(BM_DiffMillionRows)
    ->Name("DiffFilesAsText/million-rows")
    ->ArgName("big_endian_b")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorrin::bench

BENCHMARK_MAIN();
