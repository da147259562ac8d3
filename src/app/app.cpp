#include "app/app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <string_view>

#include "app/app_dialogs.h"
#include "app/file_types.h"
#include "app/layout_settings.h"
#include "app/menu_bar.h"
#include "app/win_about.h"

namespace quorrin {

static_assert(std::string_view(App::kShortVersion) == QUORRIN_VERSION, "the version shown is the project's");

App::App(AppDialogs& dialogs) : dialogs_(dialogs) {
  // Automatic quitting is off until the application is first active.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QCoreApplication::instance()->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) Event_Activate();
  });
  // The options the last start left on.
  const ListingLayout options = ReadListingLayout(QSettings());
  limits_.subIfds = options.subIfds;
  limits_.makerNotes = options.makerNotes;
}

App::~App() {
  QCoreApplication::instance()->removeEventFilter(this);
  for (const QPointer<WinList>& window : windows_) delete window.data();
}

bool App::Start(const QStringList& documents, bool showOpenDialog) {
  for (const QString& document : documents) {
    if (quitting_) break;
    Event_OpenDocument(document);
  }
  if (showOpenDialog && !quitting_) Event_Open();
  // A desktop without a window manager may never make the program active; it
  // must still end when its last window closes.
  Event_Activate();
  return !quitting_ && !windowEntries_.empty();
}

void App::OpenTiffFile() {
  if (quitting_) return;
  if (opening_) {
    openDialogWaiting_ = true;
    return;
  }
  opening_ = true;
  const QPointer<QWidget> front = QApplication::activeWindow();
  const QString path = dialogs_.ChooseFileToOpen(front, OpenDialogFilter());
  opening_ = false;
  if (!path.isEmpty()) {
    OpenListing(path, QFileInfo(path).fileName());
  } else if (QWidget* back = front ? front.data() : FirstWindow()) {
    // Without a window manager nobody gives the focus back after a dialog,
    // nor to a window that was shown meanwhile.
    back->raise();
    back->activateWindow();
  }
  OpenHandedOver();
}

void App::Event_Open() { OpenTiffFile(); }

void App::Event_OpenDocument(const QString& path) { OpenListing(path, QFileInfo(path).fileName()); }

void App::Event_Activate() { QGuiApplication::setQuitOnLastWindowClosed(true); }

void App::HandOver(const QStringList& paths) {
  handedOver_ += paths;
  QMetaObject::invokeMethod(this, &App::OpenHandedOver, Qt::QueuedConnection);
}

void App::OpenHandedOver() {
  // An open under way takes the documents waiting when it is done.
  if (opening_) return;
  while (!handedOver_.isEmpty() && !quitting_) Event_OpenDocument(handedOver_.takeFirst());
}

void App::AfterOpen() {
  if (quitting_) return;
  if (!handedOver_.isEmpty()) QMetaObject::invokeMethod(this, &App::OpenHandedOver, Qt::QueuedConnection);
  if (!relistQueue_.empty()) QMetaObject::invokeMethod(this, &App::RelistQueued, Qt::QueuedConnection);
  if (openDialogWaiting_) {
    openDialogWaiting_ = false;
    QMetaObject::invokeMethod(this, &App::OpenTiffFile, Qt::QueuedConnection);
  }
}

void App::RelistQueued() {
  if (opening_ || quitting_) return;
  opening_ = true;
  while (!relistQueue_.empty() && !quitting_) {
    const QPointer<WinList> window = relistQueue_.front();
    relistQueue_.erase(relistQueue_.begin());
    if (window) window->Relist();
  }
  opening_ = false;
  AfterOpen();
}

bool App::FileOpen_Action() {
  OpenTiffFile();
  return true;
}

bool App::FileAboutQuorrin_Action() {
  const QPointer<QWidget> front = QApplication::activeWindow();
  {
    WinAbout about(QString::fromLatin1(kShortVersion), front);
    dialogs_.RunModal(about);
  }
  // Without a window manager nobody gives the focus back after a dialog.
  if (front && front->isVisible()) {
    front->raise();
    front->activateWindow();
  }
  return true;
}

bool App::FileQuit_Action() {
  // Listings under way stop; before the event loop runs, quit() alone would be lost.
  quitting_ = true;
  for (WinList* window : Windows()) window->close();
  QApplication::closeAllWindows();
  QCoreApplication::quit();
  return true;
}

bool App::ViewSubIfds_Action() {
  SwitchListingOption(limits_.subIfds, QStringLiteral("ViewSubIfds"));
  return true;
}

bool App::ViewMakerNotes_Action() {
  SwitchListingOption(limits_.makerNotes, QStringLiteral("ViewMakerNotes"));
  return true;
}

void App::SwitchListingOption(bool& option, const QString& itemName) {
  option = !option;
  for (const QPointer<WinList>& window : windows_) {
    if (!window) continue;
    if (QAction* item = FindMenuItem(*window->MenuBar1(), itemName)) item->setChecked(option);
    window->SetListingLimits(limits_);
    if (window->IsListing()) {
      window->Relist();  // starts over once it has stopped
    } else if (std::find(relistQueue_.begin(), relistQueue_.end(), window) == relistQueue_.end()) {
      relistQueue_.push_back(window);
    }
  }
  QSettings settings;
  WriteListingLayout(settings, {limits_.subIfds, limits_.makerNotes});
  QMetaObject::invokeMethod(this, &App::RelistQueued, Qt::QueuedConnection);
}

bool App::ViewResetLayout_Action() {
  // The window has put back its panes; the options go back for every window.
  const ListingLayout defaults;
  if (limits_.subIfds != defaults.subIfds) SwitchListingOption(limits_.subIfds, QStringLiteral("ViewSubIfds"));
  if (limits_.makerNotes != defaults.makerNotes)
    SwitchListingOption(limits_.makerNotes, QStringLiteral("ViewMakerNotes"));
  QSettings settings;
  ForgetLayout(settings);
  return true;
}

QPoint CascadePosition(std::int64_t window, const QRect& available, const QSize& size) {
  // The places where the whole window stays on the screen, as long as that
  // leaves kCascadeMinimumPlaces of them (a window nearly as large as the
  // screen reaches past its edge a little), and at least
  // kCascadeMinimumShown of it on the screen; past them the cascade starts
  // again at the top, one step further right.
  const auto places = [](int room, int start, int step, int length) {
    const int fewest = room - start - (App::kCascadeMinimumPlaces - 1) * step;
    const int kept =
        std::clamp(length, App::kCascadeMinimumShown, std::max(App::kCascadeMinimumShown, fewest));
    return std::max<std::int64_t>(1, (room - kept - start) / step + 1);
  };
  const std::int64_t across = places(available.width(), 0, App::kCascadeStepX, size.width());
  const std::int64_t perRound =
      std::min(places(available.height(), App::kCascadeTop, App::kCascadeStepY, size.height()), across);
  const std::int64_t place = window % perRound;
  const std::int64_t round = (window / perRound) % (across - perRound + 1);
  return {static_cast<int>(available.left() + (place + round) * App::kCascadeStepX),
          static_cast<int>(available.top() + place * App::kCascadeStepY + App::kCascadeTop)};
}

WinList* App::FirstWindow() const { return windowEntries_.empty() ? nullptr : windowEntries_.front().window; }

std::vector<WinList*> App::Windows() const {
  std::vector<WinList*> windows;
  for (const WindowEntry& entry : windowEntries_) windows.push_back(entry.window);
  return windows;
}

bool App::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::FileOpen) {
    HandOver({static_cast<QFileOpenEvent*>(event)->file()});
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void App::OpenListing(const QString& path, const QString& title) {
  opening_ = true;
  QPointer<WinList> window = new WinList(dialogs_);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  window->move(CascadePosition(mWinID, available, window->size() + QSize(0, kCascadeFrameAllowance)));
  ++mWinID;
  window->SetTitle(title);
  window->show();
  window->FitInto(available);
  window->SetListFile(path);
  window->SetListingLimits(limits_);
  InstallHandlers(*window);
  windows_.push_back(window);
  windowEntries_.push_back({window, window->Title()});
  RefreshWindowMenus();

  const ListingOutcome outcome = window->ListTIFF();
  if (!outcome.opened && window) ReportOpenFailure(window, path, outcome);
  if (outcome.opened) RememberRecent(path);
  opening_ = false;
  AfterOpen();
}

void App::ReportOpenFailure(WinList* window, const QString& path, const ListingOutcome& outcome) {
  if (!QFileInfo::exists(path)) {
    // The path below the text says which file, when several were named.
    dialogs_.ShowMessage(window, QStringLiteral("The file does not exist"), QDir::toNativeSeparators(path));
    return;
  }
  dialogs_.ShowMessage(window,
                       QStringLiteral("The file \u201C%1\u201D could not be opened: %2")
                           .arg(QDir::toNativeSeparators(path), QString::fromStdString(outcome.openError)));
}

void App::InstallHandlers(WinList& window) {
  const QMenuBar& bar = *window.MenuBar1();
  InstallMenuHandler(bar, QStringLiteral("FileOpen"), this, &App::FileOpen_Action);
  InstallMenuHandler(bar, QStringLiteral("FileAboutQuorrin"), this, &App::FileAboutQuorrin_Action);
  InstallMenuHandler(bar, QStringLiteral("HelpAboutQuorrin"), this, &App::FileAboutQuorrin_Action);
  InstallMenuHandler(bar, QStringLiteral("FileQuit"), this, &App::FileQuit_Action);
  InstallMenuHandler(bar, QStringLiteral("ViewSubIfds"), this, &App::ViewSubIfds_Action);
  if (QAction* item = FindMenuItem(bar, QStringLiteral("ViewSubIfds"))) item->setChecked(limits_.subIfds);
  InstallMenuHandler(bar, QStringLiteral("ViewMakerNotes"), this, &App::ViewMakerNotes_Action);
  if (QAction* item = FindMenuItem(bar, QStringLiteral("ViewMakerNotes")))
    item->setChecked(limits_.makerNotes);
  InstallMenuHandler(bar, QStringLiteral("ViewResetLayout"), this, &App::ViewResetLayout_Action);
  AddOpenRecentMenu(window);
  connect(&window, &WinList::DocumentsDropped, this, &App::HandOver);
  connect(&window, &WinList::Closed, this, &App::RemoveFromWindowMenu);
  // A window can also go without closing (when the program ends): no entry may outlive it.
  connect(&window, &QObject::destroyed, this, [this, gone = &window] { RemoveFromWindowMenu(gone); });
}

namespace {

constexpr const char* kRecentFilesKey = "recentFiles";

}  // namespace

QStringList App::RecentFiles() {
  return QSettings().value(QString::fromLatin1(kRecentFilesKey)).toStringList();
}

void App::RememberRecent(const QString& path) {
  const QString file = QFileInfo(path).absoluteFilePath();
  QStringList files = RecentFiles();
  files.removeAll(file);
  files.prepend(file);
  while (files.size() > kRecentFiles) files.removeLast();
  QSettings().setValue(QString::fromLatin1(kRecentFilesKey), files);
}

void App::AddOpenRecentMenu(WinList& window) {
  QAction* open = FindMenuItem(*window.MenuBar1(), QStringLiteral("FileOpen"));
  QMenu* fileMenu = open != nullptr ? qobject_cast<QMenu*>(open->parent()) : nullptr;
  if (fileMenu == nullptr) return;
  // The list is read from the settings each time the menu opens.
  auto* recent = new QMenu(QStringLiteral("Open &Recent"), fileMenu);
  recent->setObjectName(QStringLiteral("FileOpenRecent"));
  recent->menuAction()->setObjectName(QStringLiteral("FileOpenRecent"));
  // Below Open..., where people look for it.
  const QList<QAction*> items = fileMenu->actions();
  const qsizetype openAt = items.indexOf(open);
  if (openAt >= 0 && openAt + 1 < items.size()) {
    fileMenu->insertMenu(items.at(openAt + 1), recent);
  } else {
    fileMenu->addMenu(recent);
  }
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    recent->clear();
    for (const QString& file : RecentFiles()) {
      recent->addAction(QDir::toNativeSeparators(file), this, [this, file] { Event_OpenDocument(file); });
    }
    if (recent->isEmpty()) recent->addAction(QStringLiteral("No recent files"))->setEnabled(false);
  });
}

void App::RemoveFromWindowMenu(WinList* window) {
  std::erase_if(windowEntries_, [window](const WindowEntry& entry) { return entry.window == window; });
  RefreshWindowMenus();
}

void App::RefreshWindowMenus() {
  for (const WindowEntry& entry : windowEntries_) entry.window->SetWindowMenuEntries(windowEntries_);
}

}  // namespace quorrin
