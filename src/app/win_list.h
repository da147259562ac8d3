#pragma once
// WinList: the window that shows the listing of one file. It is the frame
// that holds the panes (the list, the find bar, the details pane), the
// listing runner and the menu bar's handlers, and connects them; the panes
// never call each other.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/list_view.h"
#include "app/listing_model.h"
#include "app/layout_settings.h"
#include "app/listing_runner.h"
#include "listing/listing.h"

class QAction;
class QFileSystemWatcher;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTreeWidget;

namespace quorrin {

class AppDialogs;
class WinList;

// One entry of the Window menu, as the application keeps it.
struct WindowEntry {
  WinList* window;
  QString text;
};

class DetailsPane;
class FilterBar;
class FindBar;
class HexPane;
class ProblemsPane;
class MapPane;
class ModelJob;
class PaneFocus;
class StructurePane;

class WinList : public QMainWindow {
  Q_OBJECT

 public:
  // Sizes of the listing area, below the menu bar.
  static constexpr QSize kInitialSize{800, 494};
  // Narrow enough for two windows side by side on a screen 1280 pixels wide.
  static constexpr QSize kMinimumSize{520, 320};
  static constexpr QSize kMaximumSize{32000, 32000};
  static constexpr int kStatusLineHeight = 20;
  static constexpr int kStatusLineSpacing = 12;  // between the status line's parts
  static constexpr int kFontPointSize = ListView::kFontPointSize;
  static constexpr int kDefaultRedrawIntervalMs = ListingRunner::kDefaultRedrawIntervalMs;
  static constexpr int kMinimumLastColumnWidth = ListView::kMinimumLastColumnWidth;
  static constexpr int kMaxToolTipCharacters = ListView::kMaxToolTipCharacters;
  // The clipboard takes at most this much text; a larger selection is saved instead.
  static constexpr std::size_t kMaxCopiedBytes = std::size_t{64} << 20;
  // A Window-menu entry longer than this is shortened in its middle.
  static constexpr int kWindowMenuTextWidth = 400;

  // The width a column starts with: the listing's widths, or wider where the
  // font needs more room for the column's usual raw text.
  static int InitialColumnWidth(int column, const QFont& font) {
    return ListView::InitialColumnWidth(column, font);
  }

  explicit WinList(AppDialogs& dialogs, QWidget* parent = nullptr);
  ~WinList() override;

  // A window larger than area (a screen's available area) with its frame
  // shrinks, and its least size with it, to stay inside area from where it
  // stands; a window that fits keeps its size.
  void FitInto(const QRect& area);

  // The window's title: the file's name, or what the opener shows until the
  // listing starts. Kept apart from windowTitle(), which Qt reads for "[*]".
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);

  // The file this window lists.
  const QString& wlistfile() const { return wlistfile_; }
  void SetListFile(const QString& path) { wlistfile_ = path; }

  // Lists wlistfile into the window and returns when the listing has ended;
  // a listing that stops shows its message over the window, with the rows
  // listed so far staying. A file that cannot be opened is left to the caller
  // to report. Meanwhile the window repaints and answers the user; closing it
  // stops the listing, and the window goes once this call has returned.
  ListingOutcome ListTIFF();
  bool IsListing() const { return runner_->IsListing(); }
  // The listing's bounds and options; a change takes effect with the next listing.
  void SetListingLimits(const ListingLimits& limits) { runner_->SetLimits(limits); }
  // Lists the file again: at once, or, while a listing runs, by stopping it
  // and starting over when its call is back.
  void Relist();

  // The handler of File > Save As...: always returns true (handled).
  bool FileSaveAs_Action();
  // Writes the saved listing to path through a temporary file that replaces
  // path only when complete; on failure returns false with the reason.
  bool SaveListing(const QString& path, QString& reason) const;

  QTableView* LstTags() const { return listView_; }
  QLabel* StaticText1() const { return staticText1_; }
  ListingModel& Model() { return model_; }
  // The window's rows as a listing writes them.
  ListingSink& Rows() { return runner_->Sink(); }
  QMenuBar* MenuBar1() const { return menuBar(); }

  // Rebuilds the Window menu from the application's list, then Minimize and Next Window.
  void SetWindowMenuEntries(const std::vector<WindowEntry>& entries);

  void SetRedrawInterval(int milliseconds) { runner_->SetRedrawInterval(milliseconds); }

  // Inspecting the listing.
  // The selected rows as the saved listing writes them, in listing order;
  // nothing when they would take more than maxBytes.
  std::optional<std::string> SelectedRowsText(std::size_t maxBytes = kMaxCopiedBytes) const {
    return listView_->SelectedRowsText(maxBytes);
  }
  bool EditCopy_Action();
  bool EditSelectAll_Action();
  bool EditFind_Action();
  // Edit > Filter Rows...: the filter bar, which shows only the rows its expression keeps.
  bool EditFilter_Action();
  quorrin::FilterBar* Filter() const { return filterBar_; }
  // File > Save Shown Rows...: the rows the list shows, as Save As writes every row.
  bool FileSaveShownRows_Action();
  bool SaveShownRows(const QString& path, QString& reason) const;
  bool EditGoToAddress_Action();
  bool FileClose_Action();
  bool ViewDetails_Action();
  // Finds the find bar's text from the current row on; Enter and F3 go
  // forward past the current row, Shift+F3 back.
  void FindNext(bool forward, bool includeCurrent = false);
  // Selects the row that starts at offset (a directory's count row), or
  // shows the bytes there.
  void GoToOffset(std::uint64_t offset) { listView_->GoToOffset(offset); }
  // Selects the row whose bytes hold address, or else the last row before it.
  void GoToAddress(std::uint64_t address) { listView_->GoToAddress(address); }
  // Go to Offset of the current row, when it points somewhere.
  void GoToCurrentTarget() { listView_->GoToCurrentTarget(); }
  void SelectRow(std::size_t row) { listView_->SelectRow(row); }
  int CurrentRow() const { return listView_->CurrentRow(); }
  void ShowDetails(bool shown);
  // The tooltip of a cell: why a Tag is red, or the whole text of a cell cut off.
  QString CellToolTip(const QModelIndex& index) const { return listView_->CellToolTip(index); }

  QWidget* FindBar() const;
  QLineEdit* FindEdit() const;
  QLabel* FindStatus() const;
  QWidget* DetailsPane() const;
  QPlainTextEdit* DetailsText() const;
  QPushButton* GoToButton() const;
  QLabel* RowCountLabel() const { return rowCountLabel_; }
  // The right of the status line: the problems found and what the listing
  // found, or that the file has changed.
  QLabel* SummaryLabel() const { return summaryLabel_; }
  // The bar above the list that says the file has changed on disk, with its Reload button.
  QWidget* ChangedBar() const { return changedBar_; }
  QPushButton* ReloadButton() const { return reloadButton_; }
  // Which pane holds the focus, as the window shows it.
  const quorrin::PaneFocus& Focus() const { return *paneFocus_; }
  bool ViewReload_Action();
  bool ViewStructure_Action();
  QTreeWidget* Structure() const;
  bool ViewProblems_Action();
  quorrin::ProblemsPane* Problems() const { return problems_; }
  // Selects the row whose own bytes hold address, or else shows the bytes there.
  void ShowFinding(std::uint64_t address);
  // View > Map: the file's byte map below the list; File > Export Map...
  // saves it as PNG, SVG or text, by the name's ending.
  bool ViewMap_Action();
  bool FileExportMap_Action();
  // An export waits for the map to be made: its file is written once it is.
  bool IsExportingMap() const { return !mapExports_.isEmpty(); }
  MapPane* Map() const;
  // View > Hex: the whole file's bytes beside the list, following the current row.
  bool ViewHex_Action();
  HexPane* Hex() const { return hexPane_; }
  // Opens the hex pane with length bytes at offset selected (the details pane's Show in Hex).
  void ShowInHex(std::uint64_t offset, std::uint64_t length);
  // The one walk of the file that both the problems and the map come from.
  quorrin::ModelJob* Job() const { return job_; }
  // The panes shown and the splitters' sizes. Each change the user makes is
  // stored as the layout new windows open with; a window keeps its own
  // layout. View > Reset Layout brings back the defaults, here and stored.
  PaneLayout CurrentLayout() const;
  bool ViewResetLayout_Action();

 signals:
  // Files dropped onto the window, to be opened as documents handed over.
  void DocumentsDropped(const QStringList& paths);
  // The window has accepted to close.
  void Closed(WinList* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The row count and the label under the list.
  QLayout* BuildStatusLine(QWidget* parent);
  QWidget* BuildChangedBar(QWidget* parent);
  void InstallMenuHandlers();
  void ConnectPanes();
  void SetBusy(bool busy);
  // The status line once a listing has ended: how it ended, the rows, and what the file holds.
  void ShowSummary(const ListingOutcome& outcome);
  // The right of the status line: the check's counts, once known, and what the listing found.
  void ShowFound();
  void WatchFile();
  void FileChangedOnDisk();
  void RestoreFocus();
  // Where a save dialog starts: name (the title and an ending) beside the
  // file listed, or name alone when the window lists no file.
  QString SuggestedPath(const QString& name) const;
  // The bytes at offset in the details pane, which opens to show them.
  void ShowOffsetDetails(std::uint64_t offset);
  // Saves the map to the files File > Export Map... was given while it was made.
  void FinishMapExports();
  // F6, Shift+F6: the focus goes to the next (or previous) pane shown.
  void FocusNextPane(bool forward);
  // The list's splitter, the one beside it and the one over the map.
  std::vector<QSplitter*> Splitters() const;
  void StoreLayout();
  // Shows the panes of layout; its sizes apply once the window has its own.
  void ApplyPanes(const PaneLayout& layout);
  void ApplyPendingSizes();

  AppDialogs& dialogs_;
  ListingModel model_;
  ListingRunner* runner_ = nullptr;
  QSplitter* splitter_ = nullptr;
  ListView* listView_ = nullptr;
  quorrin::FindBar* findBar_ = nullptr;
  quorrin::FilterBar* filterBar_ = nullptr;
  quorrin::DetailsPane* detailsPane_ = nullptr;
  quorrin::StructurePane* structure_ = nullptr;
  QAction* structureAction_ = nullptr;
  quorrin::ModelJob* job_ = nullptr;
  quorrin::ProblemsPane* problems_ = nullptr;
  QAction* problemsAction_ = nullptr;
  QString found_;  // what the listing found, for the status line
  QString whole_;
  QSplitter* mapSplitter_ = nullptr;
  QSplitter* besideList_ = nullptr;
  std::vector<QList<int>> pendingSizes_;  // a splitter's sizes: empty, its defaults
  bool applyingLayout_ = false;
  quorrin::MapPane* mapPane_ = nullptr;
  QAction* mapAction_ = nullptr;
  QAction* exportMapAction_ = nullptr;
  quorrin::HexPane* hexPane_ = nullptr;
  QAction* hexAction_ = nullptr;
  QStringList mapExports_;  // files to save the map to once it is made
  QLabel* staticText1_ = nullptr;
  QLabel* rowCountLabel_ = nullptr;
  QLabel* summaryLabel_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QWidget* changedBar_ = nullptr;
  QPushButton* reloadButton_ = nullptr;
  quorrin::PaneFocus* paneFocus_ = nullptr;
  bool changedWhileListing_ = false;
  QAction* copyAction_ = nullptr;
  QAction* saveAsAction_ = nullptr;
  QAction* detailsAction_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QString title_;
  QString wlistfile_;
};

}  // namespace quorrin
