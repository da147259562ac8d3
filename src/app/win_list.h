#pragma once
// WinList: the window that shows the listing of one file.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/listing_model.h"
#include "app/row_bytes.h"
#include "listing/listing.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;

namespace quorrin {

class AppDialogs;
class WinList;

// One entry of the Window menu, as the application keeps it.
struct WindowEntry {
  WinList* window;
  QString text;
};

class WinList : public QMainWindow {
  Q_OBJECT

 public:
  // Sizes of the listing area, below the menu bar.
  static constexpr QSize kInitialSize{800, 494};
  static constexpr QSize kMinimumSize{700, 400};
  static constexpr QSize kMaximumSize{32000, 32000};
  static constexpr int kStatusLineHeight = 20;
  static constexpr int kStatusLineMargin = 200;  // the label keeps this distance from both sides
  static constexpr int kFontPointSize = 10;
  static constexpr int kColumnWidths[] = {70, 50, 50, 50, 70, 180};  // the seventh takes the rest
  // Repaints while a listing runs come at most this often, not once per entry;
  // between them the window answers the user.
  static constexpr int kDefaultRedrawIntervalMs = 16;
  // The Value column keeps at least this width in view.
  static constexpr int kMinimumLastColumnWidth = 60;
  // A tooltip shows at most this many characters of a cell cut off in its column.
  static constexpr int kMaxToolTipCharacters = 300;
  // The clipboard takes at most this much text; a larger selection is saved instead.
  static constexpr std::size_t kMaxCopiedBytes = std::size_t{64} << 20;

  // The width a column starts with: kColumnWidths, or wider where the font
  // needs more room for the column's usual raw text.
  static int InitialColumnWidth(int column, const QFont& font);

  explicit WinList(AppDialogs& dialogs, QWidget* parent = nullptr);
  ~WinList() override;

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
  bool IsListing() const { return listing_; }
  // The listing's bounds and options; a change takes effect with the next listing.
  void SetListingLimits(const ListingLimits& limits) { limits_ = limits; }
  // Lists the file again: at once, or, while a listing runs, by stopping it
  // and starting over when its call is back.
  void Relist();

  // The handler of File > Save As...: always returns true (handled).
  bool FileSaveAs_Action();
  // Writes the saved listing to path through a temporary file that replaces
  // path only when complete; on failure returns false with the reason.
  bool SaveListing(const QString& path, QString& reason) const;

  QTableView* LstTags() const { return lstTags_; }
  QLabel* StaticText1() const { return staticText1_; }
  ListingModel& Model() { return model_; }
  // The window's rows as a listing writes them.
  ListingSink& Rows();
  QMenuBar* MenuBar1() const { return menuBar(); }

  // Rebuilds the Window menu from the application's list.
  void SetWindowMenuEntries(const std::vector<WindowEntry>& entries);

  void SetRedrawInterval(int milliseconds) { redrawIntervalMs_ = milliseconds; }

  // Inspecting the listing.
  // The selected rows as the saved listing writes them, in listing order;
  // nothing when they would take more than maxBytes.
  std::optional<std::string> SelectedRowsText(std::size_t maxBytes = kMaxCopiedBytes) const;
  bool EditCopy_Action();
  bool EditSelectAll_Action();
  bool EditFind_Action();
  bool EditGoToAddress_Action();
  bool FileClose_Action();
  bool ViewDetails_Action();
  // Finds the find bar's text from the current row on; Enter and F3 go
  // forward past the current row, Shift+F3 back.
  void FindNext(bool forward, bool includeCurrent = false);
  // Selects the row whose Address is offset, or shows the bytes there.
  void GoToOffset(std::uint64_t offset);
  // Selects the row with the greatest Address at or before address.
  void GoToAddress(std::uint64_t address);
  // Go to Offset of the current row, when it points somewhere.
  void GoToCurrentTarget();
  void SelectRow(std::size_t row);
  int CurrentRow() const;
  void ShowDetails(bool shown);
  // The tooltip of a cell: why a Tag is red, or the whole text of a cell cut off.
  QString CellToolTip(const QModelIndex& index) const;

  QWidget* FindBar() const { return findBar_; }
  QLineEdit* FindEdit() const { return findEdit_; }
  QLabel* FindStatus() const { return findStatus_; }
  QWidget* DetailsPane() const { return detailsPane_; }
  QPlainTextEdit* DetailsText() const { return detailsText_; }
  QPushButton* GoToButton() const { return goToButton_; }
  QLabel* RowCountLabel() const { return rowCountLabel_; }

 signals:
  // Files dropped onto the window, to be opened as documents handed over.
  void DocumentsDropped(const QStringList& paths);
  // The window has accepted to close.
  void Closed(WinList* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class Sink;
  struct Cancelled {};  // thrown through the walk to stop a listing

  ListingOutcome ListOnce(QString& failure, bool& cancelled);
  void RedrawNow();
  // Widens V/Off. once the identifier row shows a BigTIFF.
  void FitColumnsToLayout();
  void SetBusy(bool busy);
  void BuildFindBar(QWidget* parent);
  void BuildDetailsPane(QWidget* parent);
  void BuildContextMenu();
  void UpdateCopyEnabled();
  void RefreshDetails();
  void KeepLastColumnVisible(int resizedColumn);
  void RestoreFocus();
  RowBytes CurrentRowBytes();

  AppDialogs& dialogs_;
  ListingModel model_;
  std::unique_ptr<Sink> sink_;
  ListingLimits limits_;
  // The listing's stream, kept open for the bytes of the details pane.
  std::unique_ptr<ReadFile> file_;
  QSplitter* splitter_ = nullptr;
  QTableView* lstTags_ = nullptr;
  QLabel* staticText1_ = nullptr;
  QLabel* rowCountLabel_ = nullptr;
  QWidget* findBar_ = nullptr;
  QLineEdit* findEdit_ = nullptr;
  QLabel* findStatus_ = nullptr;
  QWidget* detailsPane_ = nullptr;
  QPlainTextEdit* detailsText_ = nullptr;
  QPushButton* goToButton_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* saveAsAction_ = nullptr;
  QAction* detailsAction_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QString title_;
  QString wlistfile_;
  // Bytes at an offset that no row lists, shown until another row is chosen.
  std::optional<std::uint64_t> detailsOffset_;
  bool listing_ = false;
  bool inListTIFF_ = false;  // ListTIFF's call is running
  bool cancelRequested_ = false;
  bool relistPending_ = false;
  bool closed_ = false;
  bool deleteAfterListing_ = false;
  bool fittingColumns_ = false;
  bool layoutFitted_ = false;  // the columns suit the listing's layout
  int redrawIntervalMs_ = kDefaultRedrawIntervalMs;
  QElapsedTimer sinceRedraw_;
};

}  // namespace quorrin
