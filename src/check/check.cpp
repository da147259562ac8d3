// The structural check: one walk of the file gives the directories' facts
// and the byte map; the rules of every directory, image, maker note and of
// the DNG run over those facts, the layout rules over the map, and the
// findings come back sorted by address.

#include "check/check.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/checker.h"
#include "listing/tee_sink.h"
#include "model/byte_map.h"

namespace quorrin::check::internal {

namespace {

// How the check reads a directory, from the kind the walk listed it as. A
// maker note's directories (also a DNG's private data that holds no note)
// are the maker's.
Kind KindOf(const DirectoryFacts& facts) {
  // A directory that holds a maker note is read as the maker's, whatever kind the walk gave it;
  // any kind not named below falls to the maker as well.
  if (facts.note.present) return Kind::kMakerNote;
  switch (facts.kind) {
    case DirectoryKindId::kMain:
      return Kind::kMain;
    case DirectoryKindId::kExif:
      return Kind::kExif;
    case DirectoryKindId::kGps:
      return Kind::kGps;
    case DirectoryKindId::kSubIfd:
      return Kind::kSubIfd;
    case DirectoryKindId::kInteroperability:
      return Kind::kInteroperability;
    default:
      return Kind::kMakerNote;
  }
}

// WalkedOf and Run pass these directories over, so they get no per-directory facts or rules.
bool IsNoteDirectory(const DirectoryFacts& facts) { return KindOf(facts) == Kind::kMakerNote; }

// Main, SubIFD and maker directories name their tags from the main dictionary.
const tags::Dictionary& DictionaryOf(Kind kind) {
  switch (kind) {
    case Kind::kExif:
      return tags::kExifDictionary;
    case Kind::kGps:
      return tags::kGpsDictionary;
    case Kind::kInteroperability:
      return tags::kInteroperabilityDictionary;
    default:
      return tags::kMainDictionary;
  }
}

}  // namespace

// Keeps rows too deep to list in notListed for the ifd-limit notes, keeps note bytes in noteBytes,
// and fills a Walked record per directory from its count, entry and next-offset rows; the row
// index is ignored.
void FactsCollector::SetFacts(std::size_t, const RowFacts& facts) {
  switch (facts.kind) {
    case RowKind::kNestedTooDeep:
      notListed.push_back(facts);
      break;
    case RowKind::kEntryCount:
      if (Walked* read = WalkedOf(facts.directory)) {
        read->counted = true;
        read->count = facts.count;
        read->nonsense = facts.nonsense;
        // A nonsense count is recorded, but no room is reserved for it, since such a count may be
        // huge.
        if (facts.nonsense) break;
        // Room for the entries the file can hold, made once.
        const std::uint64_t entrySize =
            SizesOf(directories[facts.directory].bigTiff ? Layout::kBigTiff : Layout::kClassic).entry;
        const std::uint64_t end = facts.start + facts.length;
        read->entries.reserve(static_cast<std::size_t>(
            std::min(facts.count, end < fileSize_ ? (fileSize_ - end) / entrySize : 0)));
      }
      break;
    case RowKind::kEntry:
      // Remembers the last entry so that a later outside-note row, which carries only a target, is
      // charged to the entry it follows.
      lastEntry_ = facts.start;
      lastTag_ = facts.tag;
      if (facts.hasValues && facts.values.outsideNote) {
        Outside(facts.directory, facts.start, facts.tag, facts.values.start, false);
      }
      // An entry that runs past the end of the file was not read.
      if (Walked* read = WalkedOf(facts.directory);
          read != nullptr && facts.start < fileSize_ && facts.length <= fileSize_ - facts.start) {
        read->entries.push_back({facts.start, facts.count, facts.field, facts.tag, facts.fieldType});
      }
      break;
    case RowKind::kNextIfdOffset:
      if (Walked* read = WalkedOf(facts.directory)) {
        read->nextListed = true;
        // A next-offset row with no targets records 0, the same as the end of the chain.
        read->nextTarget = facts.targets.empty() ? 0 : facts.targets.front();
      }
      break;
    case RowKind::kOutsideNote:
      Outside(facts.directory, lastEntry_, lastTag_, facts.start, true);
      break;
    case RowKind::kNoteBytes:
      noteBytes.push_back(facts);
      break;
    default:
      break;
  }
}

void FactsCollector::Outside(std::uint32_t directory, std::uint64_t entry, std::uint16_t tag,
                             std::uint64_t target, bool directoryOffset) {
  // Makes one record per directory: the first outside value keeps its entry, tag and target, and
  // later ones only raise the count.
  const auto [at, added] = outsideIndex_.try_emplace(directory, outside.size());
  if (added) {
    outside.push_back({directory, 1, entry, target, tag, directoryOffset});
  } else {
    ++outside[at->second].count;
  }
}

FactsCollector::Walked* FactsCollector::WalkedOf(std::uint32_t directory) {
  // Returns null for unknown ids and maker directories; walked grows on demand, so directories
  // without rows keep default records.
  if (directory >= directories.size() || IsNoteDirectory(directories[directory])) return nullptr;
  if (directory >= walked.size()) walked.resize(directory + 1);
  return &walked[directory];
}

// A muted finding is counted in mutedCount_, and one past maxFindings in report_.omitted; either
// way the caller drops it.
bool Checker::OnlyCounted() {
  if (muted_) {
    ++mutedCount_;
    return true;
  }
  if (report_.findings.size() >= options_.maxFindings) {
    ++report_.omitted;
    return true;
  }
  return false;
}

void Checker::Add(std::string_view code, Severity severity, std::uint64_t address, std::uint64_t length,
                  std::string_view directory, std::string message, std::string_view reference) {
  if (OnlyCounted()) return;
  report_.findings.push_back(
      {code, severity, address, length, std::string(directory), std::move(message), reference});
}

// Reads the header, then walks once, with a TeeSink feeding both the collector and the map maker.
// Then it turns the facts into Directories and runs the rules of each one, then the
// cross-directory rules (maker notes, pointers, DNG), and last the layout findings read off the
// finished map.
void Checker::Run() {
  report_.size = file_.Length();
  std::uint64_t firstOffset = 0;
  const bool walkable = CheckHeader(firstOffset);
  // A header that cannot be walked ends the check with the header's own findings only.
  if (!walkable) {
    // No layout findings for a header the check cannot walk; its map, whose
    // walk ends at the header, still shows the file's bytes.
    if (options_.keepMap) {
      MapOptions mapOptions;
      mapOptions.limits = options_.mapLimits;
      report_.map = std::make_shared<const ByteMap>(MapTIFF(file_, options_.mapTitle, mapOptions));
    }
    return;
  }

  // One walk gives the directories' facts and the byte map alike.
  FactsCollector collector(options_.cancel);
  MapOptions mapOptions;
  mapOptions.listing = options_.limits;
  mapOptions.limits = options_.mapLimits;
  mapOptions.nonsenseEntries = options_.allFindings;
  ByteMapMaker mapMaker(file_, mapOptions);
  TeeSink sink(collector, mapMaker.Sink());
  // The walk's bounds come from the map options, so the facts and the map cover the same
  // directories.
  const ListingOutcome outcome = ListTIFF(file_, options_.mapTitle, sink, MapWalkLimits(mapOptions));
  // A cancelled check returns at once, leaving the report incomplete.
  if (Cancelled()) return;
  const Stop stop = outcome.stop;
  // Only a size-limit stop or a cancel adds this note; other stops add nothing here.
  if (stop == Stop::kSizeLimit || stop == Stop::kCancelled) {
    Add("ifd-limit", Severity::kInfo, 0, 0, "",
        "The walk ended early: " + outcome.Message() + " Directories after that point are not checked.",
        kTiffIfd);
  }
  // Rows too deep to list are noted unless they belong to a maker note; an id unknown to the facts
  // gets an empty path.
  for (const RowFacts& row : collector.notListed) {
    const bool known = row.directory < collector.directories.size();
    if (known && IsNoteDirectory(collector.directories[row.directory])) continue;
    const std::string path = known ? collector.directories[row.directory].path : std::string();
    Add("ifd-limit", Severity::kInfo, row.start, 0, path,
        "A directory at " + AddressText(row.start) + " lies deeper than " + GroupedText(Listing::kMaxDepth) +
            " levels and is not checked.",
        kTiffIfd);
  }

  // The kind, layout and dictionary are worked out from each fact before it is moved into its
  // Directory.
  directories_.reserve(collector.directories.size());
  for (DirectoryFacts& facts : collector.directories) {
    Directory directory;
    directory.kind = KindOf(facts);
    directory.layout = facts.bigTiff ? Layout::kBigTiff : Layout::kClassic;
    directory.dictionary = &DictionaryOf(directory.kind);
    directory.facts = std::move(facts);
    directories_.push_back(std::move(directory));
  }
  // Swapping with an empty vector frees the storage of the moved-from facts, which clear() would
  // keep.
  std::vector<DirectoryFacts>().swap(collector.directories);  // moved from; its storage freed
  bool mainImageKept = false;
  for (std::uint32_t id = 0; id < directories_.size(); ++id) {
    if (Cancelled()) return;
    Directory& directory = directories_[id];
    // A directory with an id past walked has no record from WalkedOf, so it is skipped along with
    // maker directories.
    if (directory.kind == Kind::kMakerNote || id >= collector.walked.size()) continue;
    CheckDirectory(id, collector.walked[id]);
    // A directory of nonsense the walk passed over: its ifd-garbage finding
    // stands for what its entries would say of the image.
    if (!directory.read || collector.walked[id].nonsense) continue;
    // Set by any directory of any kind whose kept entries include DNGVersion.
    anyDngVersion_ |= directory.Find(tag::kDngVersion) != nullptr;
    if (directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) {
      CheckImage(directory);
      if (options_.baselineProfile && directory.kind == Kind::kMain) CheckBaseline(directory);
      // An absent NewSubfileType counts as 0, which makes a main image; this read is not charged
      // against the value budget.
      directory.mainImage = First(directory, directory.Find(tag::kNewSubfileType), 0, false) == 0;
    } else {
      CheckExifAndGps(directory);
    }
    // Only IFD0 and the first main image keep their entries for the later checks: with an IFD0
    // image, a thumbnail SubIFD and an Exif directory, only IFD0 keeps them.
    if (directory.mainImage && !mainImageKept) {
      mainImageKept = true;
    } else if (id != 0) {
      directory.kept = std::vector<Entry>();  // frees its storage, as "= {}" would not
    }
  }
  CheckMakerNotes(collector);
  CheckPointers();
  CheckDng();
  // A single note for the whole file is added when budgetSpent_ is set.
  if (budgetSpent_) {
    Add("ifd-limit", Severity::kInfo, 0, 0, "",
        "The image data's offsets and byte counts exceed the number of values read for one file; some are "
        "not "
        "checked.",
        kTiffIfd);
  }
  if (Cancelled()) return;
  // The map is finished only after every directory rule has run.
  ByteMap map = mapMaker.Finish(options_.mapTitle, outcome);
  SummedUp summedUp;
  // With no nonsense directory, no SummedUp is passed, and every overlap is reported.
  if (!garbage_.empty()) {
    // For an overlap, the first of the two ranges that belongs to a nonsense directory and is
    // pointed to by its entries raises summedUp for that directory; the finding is then dropped
    // unless allFindings is set.
    summedUp = [this](const MapRange& earlier, const MapRange& later) {
      for (const MapRange* range : {&earlier, &later}) {
        if (range->directory >= isGarbage_.size() || !isGarbage_[range->directory] ||
            !PointedToByEntries(*range)) {
          continue;
        }
        for (Garbage& garbage : garbage_) {
          if (garbage.directory == range->directory) ++garbage.summedUp;
        }
        return !options_.allFindings;
      }
      return false;
    };
  }
  // Layout findings go through Add, so they share the muting and the maxFindings limit.
  LayoutFindings(
      map, mapOptions.limits,
      [this](Finding&& finding) {
        Add(finding.code, finding.severity, finding.address, finding.length, finding.directory,
            std::move(finding.message), finding.reference);
      },
      summedUp);
  // Runs after LayoutFindings, so each summedUp count is final.
  AddGarbageFindings();
  // The map is moved into the report only after the layout findings have read it.
  if (options_.keepMap) report_.map = std::make_shared<const ByteMap>(std::move(map));
}

}  // namespace quorrin::check::internal

namespace quorrin::check {

// Any value other than error or warning, kInfo included, is named "info".
std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kInfo:
      break;
  }
  return "info";
}

std::size_t CheckReport::Count(Severity severity) const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [&](const Finding& f) { return f.severity == severity; }));
}

// Sorts the findings by address, then by code; the sort is stable, so findings with the same
// address and code keep the order they were added in.
CheckReport CheckTIFF(ReadFile& file, const CheckOptions& options) {
  CheckReport report;
  internal::Checker checker(file, options, report);
  checker.Run();
  if (report.findings.size() > options.maxFindings) {
    report.omitted += report.findings.size() - options.maxFindings;
  }
  std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
    return a.address != b.address ? a.address < b.address : a.code < b.code;
  });
  // Cutting after the sort keeps the findings at the lowest addresses.
  if (report.findings.size() > options.maxFindings) report.findings.resize(options.maxFindings);
  return report;
}

// A file that cannot be opened gives a report with no findings, opened set to false and the error
// text.
CheckReport CheckTIFF(const std::string& path, const CheckOptions& options) {
  std::string error;
  const std::unique_ptr<ReadFile> file = ReadFile::Open(path, error);
  if (!file) {
    CheckReport report;
    report.opened = false;
    report.openError = error;
    return report;
  }
  return CheckTIFF(*file, options);
}

}  // namespace quorrin::check
