#pragma once
// The layout that new windows open with and the next start uses: the panes
// shown and the sizes of the splitters between them, kept in the user's
// settings. Whatever the settings hold, reading gives a layout that can be
// applied: a value of the wrong type, a size below zero or a list of the
// wrong length stands for the default.

#include <QList>

class QSettings;

namespace quorrin {

struct PaneLayout {
  bool details = false;
  bool structure = false;
  bool problems = false;
  bool map = false;
  bool hex = false;
  // Each splitter's sizes, one a pane, as QSplitter::sizes() gives them;
  // empty: the window's own sizes.
  QList<int> listSizes;    // the list over the details and the problems
  QList<int> besideSizes;  // the structure beside those, and the hex pane
  QList<int> mapSizes;     // all of them over the map

  bool operator==(const PaneLayout&) const = default;
};

// The listings' options of the View menu, kept with the layout.
struct ListingLayout {
  bool subIfds = false;
  bool makerNotes = false;

  bool operator==(const ListingLayout&) const = default;
};

// A size larger than this is no window's and is read as no size.
inline constexpr int kMaxStoredPaneSize = 100000;

PaneLayout ReadPaneLayout(const QSettings& settings);
void WritePaneLayout(QSettings& settings, const PaneLayout& layout);
ListingLayout ReadListingLayout(const QSettings& settings);
void WriteListingLayout(QSettings& settings, const ListingLayout& layout);
// View > Reset Layout: the settings hold no layout, and the defaults hold.
void ForgetLayout(QSettings& settings);

}  // namespace quorrin
