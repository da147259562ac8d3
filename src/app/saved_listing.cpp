#include "app/saved_listing.h"

#include <QSaveFile>
#include <functional>
#include <string>
#include <string_view>

#include "app/filtered_rows.h"
#include "app/listing_model.h"
#include "listing/listing_text.h"

namespace quorrin {

namespace {

// The saved text goes to the file in pieces of about this size.
constexpr std::size_t kSaveChunkBytes = 1 << 20;

// Writes all of bytes; a short write is retried, so that a full disk ends in
// an error with its reason.
bool WriteOut(QSaveFile& file, std::string_view bytes) {
  const char* rest = bytes.data();
  auto left = static_cast<qint64>(bytes.size());
  while (left > 0) {
    const qint64 written = file.write(rest, left);
    if (written <= 0) return false;
    rest += written;
    left -= written;
  }
  return true;
}

// Writes all of text and empties it.
bool WriteOut(QSaveFile& file, std::string& text) {
  if (!WriteOut(file, std::string_view(text))) return false;
  text.clear();
  return true;
}

// Writes the saved listing's header under title, then the rows writeRows
// writes (handing each piece to the given function), through a temporary file.
bool SaveRows(const QString& title, const QString& path, QString& reason,
              const std::function<bool(std::string&, const std::function<bool(std::string&)>&)>& writeRows) {
  QSaveFile file(path);
  // Unbuffered: a write that fails while a buffer is flushed on commit would
  // not stop the commit, and a cut-short file would replace the old one.
  // The text goes out in large pieces, so no buffer is missed.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    reason = file.errorString();
    return false;
  }
  std::string text;
  const QByteArray titleText = title.toUtf8();
  AppendSavedHeader(text, std::string_view(titleText.constData(), static_cast<std::size_t>(titleText.size())),
                    kSavedLineEnding);
  const auto writeOut = [&file](std::string& piece) { return WriteOut(file, piece); };
  if (writeRows(text, writeOut) && WriteOut(file, text) && file.commit()) return true;
  // The temporary file goes; a file already at path stays as it was.
  reason = file.errorString();
  file.cancelWriting();
  return false;
}

}  // namespace

bool SaveListing(const ListingModel& model, const QString& title, const QString& path, QString& reason) {
  return SaveRows(title, path, reason, [&model](std::string& text, const auto& writeOut) {
    return model.WriteRowsText(0, model.Store().RowCount(), text, kSaveChunkBytes, writeOut);
  });
}

bool SaveShownRows(const FilteredRows& shown, const QString& title, const QString& path, QString& reason) {
  return SaveRows(title, path, reason, [&shown](std::string& text, const auto& writeOut) {
    for (int row = 0; row < shown.Count(); ++row) {
      const std::size_t listed = shown.ListingRow(row);
      if (!shown.Listing().WriteRowsText(listed, listed + 1, text, kSaveChunkBytes, writeOut)) return false;
    }
    return true;
  });
}

bool SaveBytes(const QString& path, std::string_view bytes, QString& reason) {
  QSaveFile file(path);
  // Unbuffered, as for the listing: a failed flush on commit is reported.
  if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && WriteOut(file, bytes) && file.commit()) {
    return true;
  }
  reason = file.errorString();
  file.cancelWriting();
  return false;
}

}  // namespace quorrin
