#include "app/app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMenuBar>
#include <string_view>

#include "app/app_dialogs.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "app/win_about.h"

namespace quorrin {

static_assert(std::string_view(App::kShortVersion) == QUORRIN_VERSION, "the version shown is the project's");

namespace {

// Endings that the Window-menu text of a handed-over document leaves off.
constexpr const char* kHandedOverEndings[] = {".tif", ".dng"};

}  // namespace

QString HandedOverMenuText(const QString& displayName) {
  for (const char* ending : kHandedOverEndings) {
    const QString text = QString::fromLatin1(ending);
    if (displayName.endsWith(text, Qt::CaseInsensitive)) return displayName.chopped(text.size());
  }
  return displayName;
}

App::App(AppDialogs& dialogs) : dialogs_(dialogs) {
  // Automatic quitting is off until the application is first active.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QCoreApplication::instance()->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) Event_Activate();
  });
}

App::~App() {
  QCoreApplication::instance()->removeEventFilter(this);
  for (const QPointer<WinList>& window : windows_) delete window.data();
}

bool App::Start(const QStringList& documents, bool showOpenDialog) {
  for (const QString& document : documents) Event_OpenDocument(document);
  if (showOpenDialog) Event_Open();
  // A desktop without a window manager may never make the program active; it
  // must still end when its last window closes.
  Event_Activate();
  return !windowEntries_.empty();
}

void App::OpenTiffFile() {
  if (opening_) return;
  opening_ = true;
  const QString path = dialogs_.ChooseFileToOpen(QApplication::activeWindow(), OpenDialogFilter());
  opening_ = false;
  if (!path.isEmpty()) OpenListing(path, QFileInfo(path).fileName());
  OpenHandedOver();
}

void App::Event_Open() { OpenTiffFile(); }

void App::Event_OpenDocument(const QString& path) {
  OpenListing(path, HandedOverMenuText(QFileInfo(path).fileName()));
}

void App::Event_Activate() { QGuiApplication::setQuitOnLastWindowClosed(true); }

void App::HandOver(const QStringList& paths) {
  handedOver_ += paths;
  QMetaObject::invokeMethod(this, &App::OpenHandedOver, Qt::QueuedConnection);
}

void App::OpenHandedOver() {
  // An open under way takes the documents waiting when it is done.
  if (opening_) return;
  while (!handedOver_.isEmpty()) Event_OpenDocument(handedOver_.takeFirst());
}

bool App::FileOpen_Action() {
  OpenTiffFile();
  return true;
}

bool App::FileAboutQuorrin_Action() {
  WinAbout about(QString::fromLatin1(kShortVersion), QApplication::activeWindow());
  dialogs_.RunModal(about);
  return true;
}

bool App::FileQuit_Action() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
  return true;
}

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
  window->move(static_cast<int>(mWinID * kCascadeStepX),
               static_cast<int>(mWinID * kCascadeStepY + kCascadeTop));
  ++mWinID;
  window->SetTitle(title);
  window->show();
  window->SetListFile(path);
  InstallHandlers(*window);
  windows_.push_back(window);
  windowEntries_.push_back({window, window->Title()});
  RefreshWindowMenus();

  const ListingOutcome outcome = window->ListTIFF();
  if (!outcome.opened && window) ReportOpenFailure(window, path, outcome);
  opening_ = false;
}

void App::ReportOpenFailure(WinList* window, const QString& path, const ListingOutcome& outcome) {
  if (!QFileInfo::exists(path)) {
    dialogs_.ShowMessage(window, QStringLiteral("The file does not exist"));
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
  connect(&window, &WinList::DocumentsDropped, this, &App::HandOver);
  connect(&window, &WinList::Closed, this, &App::RemoveFromWindowMenu);
  // A window can also go without closing (when the program ends): no entry may outlive it.
  connect(&window, &QObject::destroyed, this, [this, gone = &window] { RemoveFromWindowMenu(gone); });
}

void App::RemoveFromWindowMenu(WinList* window) {
  std::erase_if(windowEntries_, [window](const WindowEntry& entry) { return entry.window == window; });
  RefreshWindowMenus();
}

void App::RefreshWindowMenus() {
  for (const WindowEntry& entry : windowEntries_) entry.window->SetWindowMenuEntries(windowEntries_);
}

}  // namespace quorrin
