#include "app/saved_listing.h"

#include <QSaveFile>
#include <string>
#include <string_view>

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

}  // namespace

bool SaveListing(const ListingModel& model, const QString& title, const QString& path, QString& reason) {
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
  if (model.WriteRowsText(0, model.Store().RowCount(), text, kSaveChunkBytes, writeOut) &&
      WriteOut(file, text) && file.commit()) {
    return true;
  }
  // The temporary file goes; a file already at path stays as it was.
  reason = file.errorString();
  file.cancelWriting();
  return false;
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
