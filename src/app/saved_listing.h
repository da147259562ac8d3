#pragma once
// The listing saved as text: what File > Save As writes.

#include <QString>
#include <string_view>

namespace quorrin {

class FilteredRows;
class ListingModel;

// Writes the saved listing of model's rows under title to path, through a
// temporary file that replaces path only when complete; on failure returns
// false with the reason.
bool SaveListing(const ListingModel& model, const QString& title, const QString& path, QString& reason);

// The same for the rows a display filter shows, context rows included: File > Save Shown Rows.
bool SaveShownRows(const FilteredRows& shown, const QString& title, const QString& path, QString& reason);

// Writes bytes to path the same way: the file at path is replaced only once
// all of them are written; on failure returns false with the reason.
bool SaveBytes(const QString& path, std::string_view bytes, QString& reason);

}  // namespace quorrin
