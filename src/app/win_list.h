#pragma once
// WinList: the window that shows the listing of one file.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <memory>
#include <string_view>
#include <vector>

#include "app/listing_model.h"
#include "listing/listing.h"

class QLabel;
class QMenu;
class QTableView;

namespace quorrin {

class AppDialogs;
class WinList;

// The saved listing's line ending: the platform's.
#ifdef Q_OS_WIN
inline constexpr std::string_view kSavedLineEnding = "\r\n";
#else
inline constexpr std::string_view kSavedLineEnding = "\n";
#endif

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
  // Repaints while a listing runs come at most this often, not once per entry.
  static constexpr int kDefaultRedrawIntervalMs = 16;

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

  // Lists wlistfile into the window; a listing that stops shows its message
  // over the window, with the rows listed so far staying. A file that cannot
  // be opened is left to the caller to report.
  ListingOutcome ListTIFF();
  bool IsListing() const { return listing_; }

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

 signals:
  // Files dropped onto the window, to be opened as documents handed over.
  void DocumentsDropped(const QStringList& paths);
  // The window has accepted to close.
  void Closed(WinList* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class Sink;

  void RedrawNow();

  AppDialogs& dialogs_;
  ListingModel model_;
  std::unique_ptr<Sink> sink_;
  QTableView* lstTags_ = nullptr;
  QLabel* staticText1_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QString title_;
  QString wlistfile_;
  bool listing_ = false;
  bool closeAfterListing_ = false;
  int redrawIntervalMs_ = kDefaultRedrawIntervalMs;
  QElapsedTimer sinceRedraw_;
};

}  // namespace quorrin
