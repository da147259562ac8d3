#pragma once
// App: the application object. It starts the program, opens files (chosen in
// the open dialog or handed over by the system) each into a listing window of
// its own, places the windows in a cascade, keeps the Window menu's list and
// answers the application-level menu commands.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "app/win_list.h"

namespace quorrin {

class AppDialogs;

class App : public QObject {
  Q_OBJECT

 public:
  // Version 2.0.3, as the About window shows it.
  static constexpr const char* kShortVersion = "2.0.3";

  // Cascade: window n (from 0) goes to left n × 10, top n × 22 + 44.
  static constexpr int kCascadeStepX = 10;
  static constexpr int kCascadeStepY = 22;
  static constexpr int kCascadeTop = 44;
  // A window placed by the cascade keeps this much of itself on the screen.
  static constexpr int kCascadeMinimumShown = 100;
  // The cascade has at least this many places before it starts again.
  static constexpr int kCascadeMinimumPlaces = 4;
  // The height a window's frame (its title bar) adds, as the cascade reckons it.
  static constexpr int kCascadeFrameAllowance = 32;

  // File > Open Recent holds this many files, the last opened first.
  static constexpr int kRecentFiles = 10;

  explicit App(AppDialogs& dialogs);
  ~App() override;

  // Start-up: opens the documents handed over on the command line, then shows
  // the open dialog unless told not to. Returns whether a listing window
  // exists afterwards; when none does (the dialog was cancelled and nothing
  // was handed over) the program ends.
  bool Start(const QStringList& documents, bool showOpenDialog = true);

  // Shows the open dialog and opens the chosen file.
  void OpenTiffFile();
  // The start event: shows the open dialog.
  void Event_Open();
  // Opens a document handed over by the system.
  void Event_OpenDocument(const QString& path);
  // The application became active: it ends once its last window has closed.
  void Event_Activate();
  // Documents handed over while the program runs (drops, the platform's
  // open-file event): opened one after another once the current open is done.
  void HandOver(const QStringList& paths);

  // Menu handlers; each reports the command as handled.
  bool FileOpen_Action();
  bool FileAboutQuorrin_Action();
  bool FileQuit_Action();
  // View > Sub-IFDs: switches the listings' sub-IFD walk and lists every open window again.
  bool ViewSubIfds_Action();
  bool SubIfds() const { return limits_.subIfds; }
  // View > Maker Notes: the same for the maker notes, listed below their entries.
  bool ViewMakerNotes_Action();
  bool MakerNotes() const { return limits_.makerNotes; }
  // View > Reset Layout: both options off again in every window, and no layout stored.
  bool ViewResetLayout_Action();

  std::int64_t mWinID = 0;  // windows opened so far; only places new windows

  // The listing windows still open, in opening order, and the Window menu's entries.
  std::vector<WinList*> Windows() const;
  // The files of File > Open Recent, as the user's settings keep them.
  static QStringList RecentFiles();
  const std::vector<WindowEntry>& WindowEntries() const { return windowEntries_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Creates, places and shows a window for path under title, enters it in the
  // Window menu and lists the file.
  void OpenListing(const QString& path, const QString& title);
  void ReportOpenFailure(WinList* window, const QString& path, const ListingOutcome& outcome);
  void InstallHandlers(WinList& window);
  void AddOpenRecentMenu(WinList& window);
  static void RememberRecent(const QString& path);
  void RemoveFromWindowMenu(WinList* window);
  WinList* FirstWindow() const;
  void RefreshWindowMenus();
  void OpenHandedOver();
  // Runs what waited for the open under way: the open dialog, relistings.
  void AfterOpen();
  void RelistQueued();
  // Switches an option of the listings, checks its item in every window and
  // lists every window again, each keeping its place.
  void SwitchListingOption(bool& option, const QString& itemName);

  AppDialogs& dialogs_;
  std::vector<QPointer<WinList>> windows_;
  std::vector<WindowEntry> windowEntries_;
  QStringList handedOver_;
  std::vector<QPointer<WinList>> relistQueue_;
  ListingLimits limits_;
  // Only one listing runs at a time: whatever asks for another meanwhile
  // (the open dialog, a relisting) waits for it.
  bool opening_ = false;
  bool openDialogWaiting_ = false;
  // Quit was chosen; nothing more opens, even before the event loop runs.
  bool quitting_ = false;
};

// Where the cascade puts window n (from 0) of the given size (with its
// frame) in the available screen area: left n × 10, top n × 22 + 44 while
// the whole window stays on the screen (for a window nearly as large as the
// screen, while the cascade has kCascadeMinimumPlaces places), then from
// the top again, one step further right each round.
QPoint CascadePosition(std::int64_t window, const QRect& available, const QSize& size = QSize());

}  // namespace quorrin
