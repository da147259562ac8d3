#pragma once
// The listing as a Qt table model, served from the engine's RowStore: no item
// per cell, texts converted only for the rows a view paints, colours from the
// data roles.

#include <QAbstractTableModel>
#include <QColor>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/row_store.h"

namespace quorrin {

// The saved listing's line ending: the platform's.
#ifdef Q_OS_WIN
inline constexpr std::string_view kSavedLineEnding = "\r\n";
#else
inline constexpr std::string_view kSavedLineEnding = "\n";
#endif

inline constexpr QColor kEvenRowColour{255, 255, 255};
inline constexpr QColor kOddRowColour{232, 255, 232};
inline constexpr QColor kBadTagColour{255, 0, 0};
inline constexpr QColor kTextColour{0, 0, 0};

class ListingModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The depth of a row's block: 0 for the header and the top-level
  // directories, 1 for those they point to (Exif, GPS, sub-IFDs), and so on.
  static constexpr int kDepthRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  // The rows as the listing writes them. Rows added to the store reach the
  // views only with ShowNewRows, so that views are told in batches.
  RowStore& Store() { return store_; }
  const RowStore& Store() const { return store_; }

  // Empties the store and the views.
  void Clear();
  // Tells the views of the rows added since the last call, and that the row
  // shown last may have gained cells.
  void ShowNewRows();

  // The most bytes a Count cell has held, of the rows written so far: kept
  // as the listing writes them (NoteCountCell), so that the view fits the
  // column without reading every row again.
  std::size_t LongestCount() const { return longestCount_; }
  void NoteCountCell(std::size_t bytes) { longestCount_ = std::max(longestCount_, bytes); }

  // Why a row's Tag cell is red; few rows are, so the notes are kept apart.
  void NoteBadTag(std::size_t row, const BadTagNote& note);
  const BadTagNote* BadTagNoteOf(std::size_t row) const;

  // The first row from `from` on (backward: from `from` down) with a cell
  // holding needle, letters compared without regard to case; wraps at the ends.
  std::optional<std::size_t> Find(std::string_view needle, std::size_t from, bool forward) const;
  // The needle as RowHolds compares it: letters folded to lower case.
  static std::string FoldedNeedle(std::string_view needle);
  // Whether a cell of row holds foldedNeedle, letters compared without regard to case.
  bool RowHolds(std::size_t row, std::string_view foldedNeedle) const;
  // Appends the rows from first up to end (not included) to out as the
  // saved listing writes them, and hands out to takePiece, which empties it,
  // whenever it holds pieceBytes or more; false as soon as takePiece does.
  // Save As and Copy both write their rows through it.
  bool WriteRowsText(std::size_t first, std::size_t end, std::string& out, std::size_t pieceBytes,
                     const std::function<bool(std::string&)>& takePiece) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The depth of the block that row belongs to, as kDepthRole gives it.
  int Depth(std::size_t row) const;

 private:
  RowStore store_;
  int shownRows_ = 0;
  std::size_t longestCount_ = 0;
  std::vector<std::pair<std::size_t, BadTagNote>> badTagNotes_;  // in row order
};

}  // namespace quorrin
