#pragma once
// The listing saved as text: what File > Save As writes.

#include <QString>

namespace quorrin {

class ListingModel;

// Writes the saved listing of model's rows under title to path, through a
// temporary file that replaces path only when complete; on failure returns
// false with the reason.
bool SaveListing(const ListingModel& model, const QString& title, const QString& path, QString& reason);

}  // namespace quorrin
