#include "app/win_list.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/app_dialogs.h"
#include "app/details_pane.h"
#include "app/elided_label.h"
#include "app/file_types.h"
#include "app/filter_bar.h"
#include "app/filtered_rows.h"
#include "app/find_bar.h"
#include "app/hex_pane.h"
#include "app/layout_settings.h"
#include "app/map_pane.h"
#include "app/menu_bar.h"
#include "app/model_job.h"
#include "app/pane_focus.h"
#include "app/problems_pane.h"
#include "app/qt_text.h"
#include "app/saved_listing.h"
#include "app/structure_pane.h"
#include "examine/row_bytes.h"

namespace quorrin {

namespace {

// The label's one line: what the red numbers mean.
constexpr const char* kStatusLineText = "Tag numbers out of order are shown in red.";
// The share of the list's height that the details pane takes when it opens.
constexpr int kDetailsPanePercent = 45;
// The map pane's height when it opens, at most half the window's.
constexpr int kMapPaneHeight = 200;
// The most of the width beside the structure that the hex pane takes when it opens.
constexpr int kHexPanePercent = 55;

QString MapExportFilter() {
#if QUORRIN_HAVE_SVG
  return QStringLiteral("PNG image (*.png);;SVG image (*.svg);;Map as text (*.txt)");
#else
  return QStringLiteral("PNG image (*.png);;Map as text (*.txt)");
#endif
}

// A wait the user must not take for a hang: the wait cursor, and in the
// status line what is being done, painted at once, until the notice goes.
class WaitNotice {
 public:
  WaitNotice(QLabel& label, const QString& what) : label_(label), before_(label.text()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    label_.setText(what);
    label_.repaint();
  }
  ~WaitNotice() {
    label_.setText(before_);
    QApplication::restoreOverrideCursor();
  }
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

 private:
  QLabel& label_;
  QString before_;
};

QStringList LocalFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

WinList::WinList(AppDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      model_(this),
      runner_(new ListingRunner(model_, this)),
      job_(new quorrin::ModelJob(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  SetTitle(QStringLiteral("Untitled"));

  auto* content = new QWidget(this);
  content->setMinimumSize(kMinimumSize);
  content->setMaximumSize(kMaximumSize);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The structure beside the list over the details pane; both panes are
  // hidden until asked for.
  besideList_ = new QSplitter(Qt::Horizontal, content);
  besideList_->setObjectName(QStringLiteral("BesideListSplitter"));
  besideList_->setChildrenCollapsible(false);
  auto* besideList = besideList_;
  splitter_ = new QSplitter(Qt::Vertical, besideList);
  splitter_->setObjectName(QStringLiteral("ListSplitter"));
  splitter_->setChildrenCollapsible(false);
  listView_ = new ListView(model_, splitter_);
  const QItemSelectionModel& selection = *listView_->selectionModel();
  detailsPane_ = new quorrin::DetailsPane(model_, selection, splitter_);
  problems_ = new quorrin::ProblemsPane(splitter_);
  splitter_->addWidget(listView_);
  splitter_->addWidget(detailsPane_);
  splitter_->addWidget(problems_);
  structure_ = new quorrin::StructurePane(model_, selection, besideList);
  besideList->addWidget(structure_);
  besideList->addWidget(splitter_);
  // The hex pane right of the list, as high as the list and its panes.
  hexPane_ = new quorrin::HexPane(model_, selection, besideList);
  besideList->addWidget(hexPane_);
  besideList->setStretchFactor(1, 1);
  // A window made narrower takes the room from the list and the bytes alike.
  besideList->setStretchFactor(2, 1);
  // The map below them all, across the window.
  mapSplitter_ = new QSplitter(Qt::Vertical, content);
  mapSplitter_->setObjectName(QStringLiteral("MapSplitter"));
  mapSplitter_->setChildrenCollapsible(false);
  mapPane_ = new quorrin::MapPane(model_, selection, mapSplitter_);
  mapSplitter_->addWidget(besideList);
  mapSplitter_->addWidget(mapPane_);
  mapSplitter_->setStretchFactor(0, 1);
  layout->addWidget(BuildChangedBar(content));
  layout->addWidget(mapSplitter_, 1);

  findBar_ = new quorrin::FindBar(model_, selection, content);
  layout->addWidget(findBar_);
  filterBar_ = new quorrin::FilterBar(model_, selection, content);
  layout->addWidget(filterBar_);

  layout->addLayout(BuildStatusLine(content));
  setCentralWidget(content);

  BuildMenuBar1(*menuBar());
  InstallMenuHandlers();
  ConnectPanes();
  ApplyPanes(ReadPaneLayout(QSettings()));

  resize(kInitialSize.width(), kInitialSize.height() + menuBar()->sizeHint().height());
  listView_->setFocus();
}

WinList::~WinList() {
  // The focus marks go first: the panes, going later, move the focus, which
  // must not reach marks of panes half gone.
  delete paneFocus_;
}

void WinList::FitInto(const QRect& area) {
  const QRect frame = frameGeometry();
  const QSize frameExtra = frame.size() - geometry().size();
  const QSize most = area.size() - frameExtra;
  if (most.width() >= width() && most.height() >= height()) return;
  // Larger than the screen: it takes the room from its place to the screen's
  // edges, or half the screen where its place leaves less.
  const QSize room(area.right() + 1 - frame.left(), area.bottom() + 1 - frame.top());
  const QSize fitted = size().boundedTo((room - frameExtra).expandedTo(most / 2)).expandedTo(QSize(1, 1));
  // The least size gives way as well on a screen too small for it.
  const QSize content = fitted - QSize(0, menuBar()->sizeHint().height());
  centralWidget()->setMinimumSize(kMinimumSize.boundedTo(content.expandedTo(QSize(1, 1))));
  layout()->activate();
  resize(fitted);
}

QLayout* WinList::BuildStatusLine(QWidget* parent) {
  const QFont font = listView_->font();
  const auto label = [&font, parent](const char* name) {
    auto* made = new ElidedLabel(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setFont(font);
    made->setFixedHeight(kStatusLineHeight);
    made->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    made->setIndent(ListView::kRowPadding);
    return made;
  };
  // While a listing runs, its growing row count shows left of the note;
  // once it has ended, how it ended stays there, and what it found stands
  // right of the note, taking the rest of the window's width. Each is
  // shortened in its middle where its room is too little.
  staticText1_ = label("StaticText1");
  staticText1_->setText(QString::fromUtf8(kStatusLineText));
  staticText1_->setAlignment(Qt::AlignCenter);
  staticText1_->setTextInteractionFlags(Qt::NoTextInteraction);
  staticText1_->setStyleSheet(QStringLiteral("color: black"));
  staticText1_->setToolTip(staticText1_->text());
  // The note shows whole; the parts beside it give way.
  staticText1_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  rowCountLabel_ = label("RowCount");
  summaryLabel_ = label("ListingSummary");
  auto* statusRow = new QHBoxLayout;
  statusRow->setContentsMargins(0, 0, 0, 0);
  statusRow->setSpacing(kStatusLineSpacing);
  statusRow->addWidget(rowCountLabel_, 0);
  statusRow->addWidget(staticText1_, 0);
  statusRow->addWidget(summaryLabel_, 1);
  return statusRow;
}

QWidget* WinList::BuildChangedBar(QWidget* parent) {
  changedBar_ = new QWidget(parent);
  changedBar_->setObjectName(QStringLiteral("ChangedBar"));
  changedBar_->setAutoFillBackground(true);
  QPalette colours = changedBar_->palette();
  colours.setColor(QPalette::Window, QColor(255, 244, 200));
  colours.setColor(QPalette::WindowText, Qt::black);
  changedBar_->setPalette(colours);
  auto* row = new QHBoxLayout(changedBar_);
  row->setContentsMargins(ListView::kRowPadding * 2, 2, 2, 2);
  auto* text =
      new ElidedLabel(QStringLiteral("The file has changed on disk since it was listed."), changedBar_);
  text->setObjectName(QStringLiteral("ChangedText"));
  reloadButton_ = new QPushButton(QStringLiteral("&Reload"), changedBar_);
  reloadButton_->setObjectName(QStringLiteral("ChangedReload"));
  row->addWidget(text, 1);
  row->addWidget(reloadButton_);
  connect(reloadButton_, &QPushButton::clicked, this, [this] {
    Relist();
    listView_->setFocus();
  });
  changedBar_->hide();
  return changedBar_;
}

void WinList::InstallMenuHandlers() {
  windowMenu_ = FindMenu(*menuBar(), QStringLiteral("WindowMenu"));
  // This window is the front one whenever its menu opens.
  if (windowMenu_ != nullptr) {
    connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
      for (QAction* action : windowMenu_->actions()) {
        if (auto* item = qobject_cast<WindowMenuItem*>(action)) item->setChecked(item->IsWindow(this));
      }
    });
  }
  const QMenuBar& bar = *menuBar();
  InstallMenuHandler(bar, QStringLiteral("FileSaveAs"), this, &WinList::FileSaveAs_Action);
  InstallMenuHandler(bar, QStringLiteral("FileClose"), this, &WinList::FileClose_Action);
  InstallMenuHandler(bar, QStringLiteral("EditCopy"), this, &WinList::EditCopy_Action);
  InstallMenuHandler(bar, QStringLiteral("EditSelectAll"), this, &WinList::EditSelectAll_Action);
  InstallMenuHandler(bar, QStringLiteral("EditFind"), this, &WinList::EditFind_Action);
  InstallMenuHandler(bar, QStringLiteral("EditFilter"), this, &WinList::EditFilter_Action);
  InstallMenuHandler(bar, QStringLiteral("FileSaveShownRows"), this, &WinList::FileSaveShownRows_Action);
  InstallMenuHandler(bar, QStringLiteral("EditGoToAddress"), this, &WinList::EditGoToAddress_Action);
  InstallMenuHandler(bar, QStringLiteral("ViewDetails"), this, &WinList::ViewDetails_Action);
  InstallMenuHandler(bar, QStringLiteral("ViewReload"), this, &WinList::ViewReload_Action);
  InstallMenuHandler(bar, QStringLiteral("ViewStructure"), this, &WinList::ViewStructure_Action);
  structureAction_ = FindMenuItem(bar, QStringLiteral("ViewStructure"));
  InstallMenuHandler(bar, QStringLiteral("ViewProblems"), this, &WinList::ViewProblems_Action);
  problemsAction_ = FindMenuItem(bar, QStringLiteral("ViewProblems"));
  InstallMenuHandler(bar, QStringLiteral("ViewMap"), this, &WinList::ViewMap_Action);
  InstallMenuHandler(bar, QStringLiteral("FileExportMap"), this, &WinList::FileExportMap_Action);
  InstallMenuHandler(bar, QStringLiteral("ViewResetLayout"), this, &WinList::ViewResetLayout_Action);
  mapAction_ = FindMenuItem(bar, QStringLiteral("ViewMap"));
  InstallMenuHandler(bar, QStringLiteral("ViewHex"), this, &WinList::ViewHex_Action);
  hexAction_ = FindMenuItem(bar, QStringLiteral("ViewHex"));
  exportMapAction_ = FindMenuItem(bar, QStringLiteral("FileExportMap"));
  saveAsAction_ = FindMenuItem(bar, QStringLiteral("FileSaveAs"));
  copyAction_ = FindMenuItem(bar, QStringLiteral("EditCopy"));
  detailsAction_ = FindMenuItem(bar, QStringLiteral("ViewDetails"));
}

void WinList::ConnectPanes() {
  // The listing: its title, its stream for the details, and its progress.
  connect(runner_, &ListingRunner::TitleChanged, this, &WinList::SetTitle);
  connect(runner_, &ListingRunner::FileChanged, detailsPane_, &quorrin::DetailsPane::SetFile);
  connect(runner_, &ListingRunner::FileChanged, hexPane_,
          [this](ReadFile* file) { hexPane_->SetFile(file); });
  connect(runner_, &ListingRunner::BusyChanged, this, &WinList::SetBusy);
  connect(runner_, &ListingRunner::Progress, rowCountLabel_, [this](int rows) {
    rowCountLabel_->setText(QStringLiteral("Listing: %L1 rows").arg(rows));
    rowCountLabel_->setToolTip(rowCountLabel_->text());
  });
  connect(runner_, &ListingRunner::Finished, detailsPane_, &quorrin::DetailsPane::Refresh);
  connect(runner_, &ListingRunner::Finished, structure_, &quorrin::StructurePane::Rebuild);
  connect(structure_, &quorrin::StructurePane::RowRequested, listView_, &ListView::Visit);
  // One walk of the file gives the problems and the map, made once either
  // pane is shown (or a map is exported); both show its result.
  connect(problems_, &quorrin::ProblemsPane::Wanted, job_, &quorrin::ModelJob::Request);
  connect(mapPane_, &quorrin::MapPane::Wanted, job_, &quorrin::ModelJob::Request);
  connect(job_, &quorrin::ModelJob::Started, problems_, &quorrin::ProblemsPane::ShowChecking);
  connect(job_, &quorrin::ModelJob::Started, mapPane_, &quorrin::MapPane::ShowMapping);
  connect(job_, &quorrin::ModelJob::Ready, problems_, &quorrin::ProblemsPane::ShowModel);
  connect(job_, &quorrin::ModelJob::Ready, mapPane_, &quorrin::MapPane::ShowModel);
  // The map's clicks pick a row in the list, or show bytes no row owns in the details pane.
  connect(mapPane_, &quorrin::MapPane::RowRequested, listView_, &ListView::SelectRow);
  connect(mapPane_, &quorrin::MapPane::BytesRequested, this, &WinList::ShowOffsetDetails);
  connect(mapPane_, &quorrin::MapPane::MapReady, this, &WinList::FinishMapExports);
  connect(mapPane_, &quorrin::MapPane::MapReady, this, &WinList::ShowFound);
  // The hex pane tints its bytes by the same walk, and picks rows as the map does.
  connect(hexPane_, &quorrin::HexPane::Wanted, job_, &quorrin::ModelJob::Request);
  connect(job_, &quorrin::ModelJob::Started, hexPane_, &quorrin::HexPane::ShowMapping);
  connect(job_, &quorrin::ModelJob::Ready, hexPane_, &quorrin::HexPane::ShowModel);
  connect(hexPane_, &quorrin::HexPane::RowRequested, listView_, &ListView::SelectRow);
  connect(hexPane_, &quorrin::HexPane::GoToAddressRequested, this, &WinList::EditGoToAddress_Action);
  connect(detailsPane_, &quorrin::DetailsPane::ShowInHexRequested, this, &WinList::ShowInHex);

  // The check's findings: their rows, their counts, and the details of a row's findings.
  connect(problems_, &quorrin::ProblemsPane::FindingChosen, this,
          [this](std::uint64_t address, std::uint64_t) { ShowFinding(address); });
  connect(problems_, &quorrin::ProblemsPane::ReportChanged, this, [this] {
    const check::CheckReport* report = problems_->Report();
    detailsPane_->SetFindings(report);
    structure_->SetFindings(report);
    filterBar_->SetFindings(report);
    ShowFound();
  });

  // The list: copying, a double-click or Enter on a row shows its details,
  // and an offset no row lists shows its bytes there.
  const QItemSelectionModel* selection = listView_->selectionModel();
  const auto updateCopy = [this, selection] {
    if (copyAction_ != nullptr) copyAction_->setEnabled(selection->hasSelection());
  };
  connect(selection, &QItemSelectionModel::selectionChanged, this, updateCopy);
  updateCopy();
  connect(listView_, &ListView::CopyRequested, this, &WinList::EditCopy_Action);
  connect(listView_, &QAbstractItemView::activated, this, [this] { ShowDetails(true); });
  connect(listView_, &ListView::OffsetNotListed, this, &WinList::ShowOffsetDetails);
  // The context menu's Show Bytes and Show in Map open those panes on the current row.
  connect(listView_, &ListView::BytesRequested, this, [this] {
    detailsPane_->Refresh();
    ShowDetails(true);
  });
  connect(listView_, &ListView::MapRequested, this, [this] {
    if (!mapPane_->isVisible()) ViewMap_Action();
  });

  // The find bar and the details pane pick rows in the list.
  connect(findBar_, &quorrin::FindBar::RowFound, listView_, &ListView::SelectRow);
  connect(findBar_, &quorrin::FindBar::HighlightChanged, listView_, &ListView::SetHighlight);
  connect(findBar_, &quorrin::FindBar::Closed, listView_, [this] { listView_->setFocus(); });
  // The filter bar chooses the rows the list shows, and Find looks in them only.
  connect(filterBar_, &quorrin::FilterBar::ShownRowsChanged, this, [this](quorrin::FilteredRows& shown) {
    listView_->ShowOnly(shown);
    findBar_->SetShown(&shown);
  });
  connect(filterBar_, &quorrin::FilterBar::RowKept, listView_, &ListView::SelectRow);
  connect(filterBar_, &quorrin::FilterBar::FindingsWanted, job_, &quorrin::ModelJob::Request);
  connect(filterBar_, &quorrin::FilterBar::Closed, listView_, [this] { listView_->setFocus(); });
  connect(runner_, &ListingRunner::BusyChanged, filterBar_, &quorrin::FilterBar::SetListing);
  connect(detailsPane_, &quorrin::DetailsPane::GoToOffsetRequested, listView_, &ListView::GoToOffset);
  connect(detailsPane_, &quorrin::DetailsPane::CloseRequested, this, [this] {
    ShowDetails(false);
    listView_->setFocus();
  });

  // The pane that holds the focus is framed; the other lists' selections are quiet.
  paneFocus_ = new quorrin::PaneFocus(this);
  paneFocus_->AddPane(listView_, listView_);
  paneFocus_->AddPane(findBar_);
  paneFocus_->AddPane(filterBar_);
  paneFocus_->AddPane(detailsPane_);
  paneFocus_->AddPane(problems_, problems_->List());
  paneFocus_->AddPane(structure_, structure_);
  paneFocus_->AddPane(mapPane_);
  paneFocus_->AddPane(hexPane_);

  // The layout the user leaves is the one new windows open with.
  for (QSplitter* splitter : Splitters()) connect(splitter, &QSplitter::splitterMoved, this, &WinList::StoreLayout);

  // F6 and Shift+F6 go round the panes shown: the list, the find bar, the details,
  // the problems, the structure, the map and the hex pane.
  auto* nextPane = new QShortcut(QKeySequence(Qt::Key_F6), this);
  connect(nextPane, &QShortcut::activated, this, [this] { FocusNextPane(true); });
  auto* previousPane = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
  connect(previousPane, &QShortcut::activated, this, [this] { FocusNextPane(false); });

  // Back and Forward along the rows that Go to and the structure tree visited.
  auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
  connect(back, &QShortcut::activated, listView_, &ListView::GoBack);
  auto* forward = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this);
  connect(forward, &QShortcut::activated, listView_, &ListView::GoForward);

  // F3 and Shift+F3 find again wherever the focus is in the window.
  auto* findNext = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(findNext, &QShortcut::activated, findBar_, [this] { findBar_->FindNext(true); });
  auto* findPrevious = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
  connect(findPrevious, &QShortcut::activated, findBar_, [this] { findBar_->FindNext(false); });
}

std::vector<QSplitter*> WinList::Splitters() const { return {splitter_, besideList_, mapSplitter_}; }

PaneLayout WinList::CurrentLayout() const {
  PaneLayout layout = ReadPaneLayout(QSettings());
  layout.details = !detailsPane_->isHidden();
  layout.structure = !structure_->isHidden();
  layout.problems = !problems_->isHidden();
  layout.map = !mapPane_->isHidden();
  layout.hex = !hexPane_->isHidden();
  // A window never shown has no sizes of its own: those stored stay.
  if (isVisible()) {
    layout.listSizes = splitter_->sizes();
    layout.besideSizes = besideList_->sizes();
    layout.mapSizes = mapSplitter_->sizes();
  }
  return layout;
}

void WinList::StoreLayout() {
  if (applyingLayout_) return;
  QSettings settings;
  WritePaneLayout(settings, CurrentLayout());
}

void WinList::ApplyPanes(const PaneLayout& layout) {
  applyingLayout_ = true;
  const auto show = [](QWidget* pane, QAction* item, bool shown) {
    pane->setVisible(shown);
    if (item != nullptr) item->setChecked(shown);
  };
  show(detailsPane_, detailsAction_, layout.details);
  show(structure_, structureAction_, layout.structure);
  show(problems_, problemsAction_, layout.problems);
  show(mapPane_, mapAction_, layout.map);
  show(hexPane_, hexAction_, layout.hex);
  applyingLayout_ = false;
  pendingSizes_ = {layout.listSizes, layout.besideSizes, layout.mapSizes};
  if (isVisible()) ApplyPendingSizes();
}

void WinList::ApplyPendingSizes() {
  const std::vector<QSplitter*> splitters = Splitters();
  for (std::size_t at = 0; at < splitters.size() && at < pendingSizes_.size(); ++at) {
    QSplitter& splitter = *splitters[at];
    const QList<int>& sizes = pendingSizes_[at];
    // No sizes stored (or not this splitter's): the splitter keeps its own.
    if (sizes.size() != splitter.count()) continue;
    splitter.setSizes(sizes);
  }
  pendingSizes_.clear();
}

void WinList::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!pendingSizes_.empty()) ApplyPendingSizes();
}

bool WinList::ViewResetLayout_Action() {
  {
    QSettings settings;
    ForgetLayout(settings);
  }
  ApplyPanes(PaneLayout());
  listView_->setFocus();
  return true;
}

void WinList::FocusNextPane(bool forward) {
  struct Pane {
    QWidget* holder;
    QWidget* focus;  // what takes the focus when the pane does
  };
  std::vector<Pane> panes{{listView_, listView_}};
  if (findBar_->isVisible()) panes.push_back({findBar_, findBar_->Edit()});
  if (filterBar_->isVisible()) panes.push_back({filterBar_, filterBar_->Edit()});
  if (detailsPane_->isVisible()) panes.push_back({detailsPane_, detailsPane_->Text()});
  if (problems_->isVisible()) panes.push_back({problems_, problems_->List()});
  if (structure_->isVisible()) panes.push_back({structure_, structure_});
  if (mapPane_->isVisible()) panes.push_back({mapPane_, mapPane_});
  if (hexPane_->isVisible()) panes.push_back({hexPane_, hexPane_->View()});
  const QWidget* focus = QApplication::focusWidget();
  std::size_t at = 0;
  for (std::size_t pane = 0; pane < panes.size(); ++pane) {
    if (focus != nullptr && (focus == panes[pane].holder || panes[pane].holder->isAncestorOf(focus)))
      at = pane;
  }
  const std::size_t count = panes.size();
  panes[forward ? (at + 1) % count : (at + count - 1) % count].focus->setFocus(Qt::ShortcutFocusReason);
}

QWidget* WinList::FindBar() const { return findBar_; }
QLineEdit* WinList::FindEdit() const { return findBar_->Edit(); }
QLabel* WinList::FindStatus() const { return findBar_->Status(); }
QWidget* WinList::DetailsPane() const { return detailsPane_; }
QPlainTextEdit* WinList::DetailsText() const { return detailsPane_->Text(); }
QPushButton* WinList::GoToButton() const { return detailsPane_->GoToButton(); }

void WinList::SetTitle(const QString& title) {
  title_ = title;
  // Qt reads "[*]" in a title as the modified mark; "[*][*]" shows it as it is.
  setWindowTitle(QString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

ListingOutcome WinList::ListTIFF() {
  // Listed again (sub-IFDs, a reload): the user stays at the same row.
  const std::optional<ListView::Place> place = listView_->CurrentPlace();
  WatchFile();
  // The problems and the map are those of the file as listed now.
  job_->SetFile(wlistfile_, runner_->Limits());
  problems_->Drop();
  mapPane_->Drop();
  hexPane_->Drop();
  changedBar_->hide();
  if (problems_->isVisible() || mapPane_->isVisible() || hexPane_->isVisible()) job_->Request();
  changedWhileListing_ = false;
  QString failure;
  const ListingOutcome outcome = runner_->List(wlistfile_, failure);
  if (place && outcome.opened && runner_->CurrentState() == ListingRunner::State::kIdle) {
    listView_->RestorePlace(*place);
  }
  ShowSummary(outcome);
  if (changedWhileListing_ && outcome.opened) FileChangedOnDisk();
  if (!failure.isEmpty()) {
    const QString detail = QString::fromStdString(outcome.StopDetail());
    if (detail.isEmpty()) {
      dialogs_.ShowMessage(this, failure);
    } else {
      dialogs_.ShowMessageWithDetails(this, failure, detail);
    }
    RestoreFocus();
  }
  return outcome;
}

void WinList::Relist() {
  if (runner_->CurrentState() == ListingRunner::State::kIdle) {
    ListTIFF();
  } else {
    runner_->Restart();
  }
}

void WinList::ShowSummary(const ListingOutcome& outcome) {
  if (!outcome.opened) {
    rowCountLabel_->clear();
    summaryLabel_->clear();
    found_.clear();
    whole_.clear();
    return;
  }
  const RowStore& store = model_.Store();
  QString ending = QStringLiteral("complete");
  if (outcome.stop == Stop::kCancelled) {
    ending = QStringLiteral("stopped");
  } else if (!outcome.Complete()) {
    // Where it stopped first: the label shows the start of its text.
    const std::string detail = outcome.StopDetail();
    ending = QStringLiteral("stopped: %1")
                 .arg(QString::fromStdString(detail.empty() ? outcome.Message()
                                                            : detail + " " + outcome.Message()));
  }
  const QString rows = QStringLiteral("%L1 rows, %2").arg(model_.rowCount()).arg(ending);
  const FileFacts& file = store.File();
  const QString found = QStringLiteral("%1, %2, %L3 bytes; %L4 directories, %L5 entries")
                            .arg(file.bigTiff ? QStringLiteral("BigTIFF") : QStringLiteral("Classic TIFF"),
                                 file.littleEndian ? QStringLiteral("II") : QStringLiteral("MM"))
                            .arg(file.size)
                            .arg(store.DirectoryCount())
                            .arg(runner_->EntriesListed());
  const QString whole = found + QStringLiteral("; ") + rows;
  rowCountLabel_->setText(rows);
  rowCountLabel_->setToolTip(whole);
  found_ = found;
  whole_ = whole;
  ShowFound();
}

void WinList::ShowFound() {
  // Once the file has been checked, its problems come first.
  const QString counts = problems_->CountsText();
  const QString prefix = counts.isEmpty() ? QString() : counts + QStringLiteral("; ");
  // Once the map is made: where the listing stops, which the map and the check go on past.
  const QString stop = mapPane_->ListingStopText();
  const QString suffix = stop.isEmpty() || found_.isEmpty() ? QString() : QStringLiteral("; ") + stop;
  summaryLabel_->setText(prefix + found_ + suffix);
  summaryLabel_->setToolTip(prefix + whole_ + suffix);
}

void WinList::WatchFile() {
  if (watcher_ == nullptr) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &WinList::FileChangedOnDisk);
  }
  // A file replaced by a rename is watched again under its name.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!wlistfile_.isEmpty() && QFileInfo::exists(wlistfile_)) watcher_->addPath(wlistfile_);
}

void WinList::FileChangedOnDisk() {
  if (IsListing()) {
    // Said once the listing is back: the bytes it read may be old and new ones mixed.
    changedWhileListing_ = true;
    return;
  }
  // The bytes read before the change would mix with the new ones: none are shown until the reload.
  detailsPane_->SetFile(nullptr);
  detailsPane_->Refresh();
  hexPane_->SetFile(nullptr, QStringLiteral("The file has changed on disk. Reload shows its bytes again."));
  changedBar_->show();
  // Nor do the findings and the map hold any more; an export awaiting the map says so.
  job_->Drop();
  problems_->Drop();
  mapPane_->Drop();
  hexPane_->Drop();
  FinishMapExports();
  ShowFound();
}

bool WinList::ViewStructure_Action() {
  structure_->setVisible(!structure_->isVisible());
  if (structureAction_ != nullptr) structureAction_->setChecked(structure_->isVisible());
  StoreLayout();
  return true;
}

QTreeWidget* WinList::Structure() const { return structure_; }

bool WinList::ViewProblems_Action() {
  problems_->setVisible(!problems_->isVisible());
  if (problemsAction_ != nullptr) problemsAction_->setChecked(problems_->isVisible());
  StoreLayout();
  return true;
}

void WinList::ShowFinding(std::uint64_t address) {
  const RowStore& store = model_.Store();
  if (const std::optional<std::size_t> row = store.RowAtAddress(address)) {
    const RowFacts facts = store.Facts(*row);
    if (facts.start <= address && address - facts.start < std::max<std::uint64_t>(facts.length, 1)) {
      listView_->SelectRow(*row);
      return;
    }
  }
  // Bytes no row stands for: a strip, values, a gap.
  ShowOffsetDetails(address);
}

void WinList::ShowOffsetDetails(std::uint64_t offset) {
  detailsPane_->ShowOffset(offset);
  ShowDetails(true);
}

MapPane* WinList::Map() const { return mapPane_; }

bool WinList::ViewMap_Action() {
  const bool opening = !mapPane_->isVisible();
  mapPane_->setVisible(opening);
  if (mapAction_ != nullptr) mapAction_->setChecked(opening);
  if (opening) {
    const int height = mapSplitter_->height();
    const int mapHeight = std::min(kMapPaneHeight, height / 2);
    mapSplitter_->setSizes({height - mapHeight, mapHeight});
  }
  StoreLayout();
  return true;
}

bool WinList::ViewHex_Action() {
  const bool opening = !hexPane_->isVisible();
  hexPane_->setVisible(opening);
  if (hexAction_ != nullptr) hexAction_->setChecked(opening);
  if (opening) {
    // A whole line of bytes where the window is wide enough, the list keeping the rest.
    QList<int> sizes = besideList_->sizes();
    const int room = sizes.at(1) + sizes.at(2);
    sizes[2] = std::min(hexPane_->View()->NaturalWidth(), room * kHexPanePercent / 100);
    sizes[1] = room - sizes[2];
    besideList_->setSizes(sizes);
  }
  StoreLayout();
  return true;
}

void WinList::ShowInHex(std::uint64_t offset, std::uint64_t length) {
  if (!hexPane_->isVisible()) ViewHex_Action();
  hexPane_->ShowBytes(offset, length);
  hexPane_->View()->setFocus(Qt::OtherFocusReason);
}

bool WinList::FileExportMap_Action() {
  if (IsListing()) return true;
  const QString suggestedPath = SuggestedPath(title_ + QStringLiteral(" map.png"));
  const QString target = dialogs_.ChooseFileToSave(this, suggestedPath, MapExportFilter());
  RestoreFocus();
  if (target.isEmpty()) return true;
  // The map may be still to make: the export is finished when it is ready
  // (FinishMapExports), and the window answers meanwhile.
  mapExports_ << target;
  if (!job_->Request()) FinishMapExports();
  return true;
}

void WinList::FinishMapExports() {
  // Export says why whenever it saves nothing, also where the file could not
  // be mapped.
  const QStringList targets = std::exchange(mapExports_, {});
  for (const QString& target : targets) {
    QString reason;
    if (!mapPane_->Export(target, reason)) {
      dialogs_.ShowMessage(this, QStringLiteral("The map could not be saved to \u201C%1\u201D: %2")
                                     .arg(QDir::toNativeSeparators(target), reason));
      RestoreFocus();
    }
  }
}

bool WinList::ViewReload_Action() {
  Relist();
  return true;
}

void WinList::SetBusy(bool busy) {
  listView_->SetBusy(busy);
  if (busy) summaryLabel_->clear();
  if (saveAsAction_ != nullptr) saveAsAction_->setEnabled(!busy);
  if (exportMapAction_ != nullptr) exportMapAction_->setEnabled(!busy);
}

QString WinList::SuggestedPath(const QString& name) const {
  return wlistfile_.isEmpty() ? name : QFileInfo(wlistfile_).absoluteDir().filePath(name);
}

void WinList::RestoreFocus() {
  // Without a window manager nobody gives the focus back after a dialog.
  if (!isVisible()) return;
  raise();
  activateWindow();
}

bool WinList::FileSaveAs_Action() {
  if (IsListing()) return true;
  const QString suggestedPath = SuggestedPath(title_ + QStringLiteral(".txt"));
  const QString target = dialogs_.ChooseFileToSave(this, suggestedPath, SaveDialogFilter());
  if (!target.isEmpty()) {
    QString reason;
    bool saved = false;
    {
      const WaitNotice notice(*rowCountLabel_,
                              QStringLiteral("Saving %L1 rows\u2026").arg(model_.rowCount()));
      saved = SaveListing(target, reason);
    }
    if (!saved) {
      dialogs_.ShowMessage(this, QStringLiteral("The listing could not be saved to \u201C%1\u201D: %2")
                                     .arg(QDir::toNativeSeparators(target), reason));
    }
  }
  RestoreFocus();
  return true;
}

bool WinList::SaveListing(const QString& path, QString& reason) const {
  return quorrin::SaveListing(model_, title_, path, reason);
}

bool WinList::FileSaveShownRows_Action() {
  if (IsListing()) return true;
  if (!filterBar_->Filtering()) return FileSaveAs_Action();
  const QString target =
      dialogs_.ChooseFileToSave(this, SuggestedPath(title_ + QStringLiteral(" shown.txt")), SaveDialogFilter());
  QString reason;
  if (!target.isEmpty() && !SaveShownRows(target, reason)) {
    dialogs_.ShowMessage(this, QStringLiteral("The shown rows could not be saved to \u201C%1\u201D: %2")
                                   .arg(QDir::toNativeSeparators(target), reason));
  }
  RestoreFocus();
  return true;
}

bool WinList::SaveShownRows(const QString& path, QString& reason) const {
  if (!filterBar_->Filtering()) return SaveListing(path, reason);
  return quorrin::SaveShownRows(filterBar_->Shown(), title_, path, reason);
}

void WinList::SetWindowMenuEntries(const std::vector<WindowEntry>& entries) {
  if (windowMenu_ == nullptr) return;
  windowMenu_->clear();
  // Files of the same name from different folders are told apart by their folder.
  QHash<QString, int> uses;
  for (const WindowEntry& entry : entries) ++uses[entry.text];
  const QFontMetrics metrics(windowMenu_->font());
  for (const WindowEntry& entry : entries) {
    QString text = entry.text;
    if (uses.value(text) > 1 && entry.window != nullptr && !entry.window->wlistfile().isEmpty()) {
      text += QStringLiteral(" (%1)").arg(
          QDir::toNativeSeparators(QFileInfo(entry.window->wlistfile()).absolutePath()));
    }
    auto* item = new WindowMenuItem(
        entry.window, metrics.elidedText(text, Qt::ElideMiddle, kWindowMenuTextWidth), windowMenu_);
    item->setCheckable(true);
    windowMenu_->addAction(item);
  }
  windowMenu_->addSeparator();
  QAction* minimize = windowMenu_->addAction(QStringLiteral("Minimize"), this, &QWidget::showMinimized);
  minimize->setObjectName(QStringLiteral("WindowMinimize"));
  minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  QAction* next = windowMenu_->addAction(QStringLiteral("Next Window"), this, [this, entries] {
    // The window after this one in the list, from the first again after the last.
    auto at = std::find_if(entries.begin(), entries.end(),
                           [this](const WindowEntry& entry) { return entry.window == this; });
    if (at == entries.end() || entries.size() < 2) return;
    ++at;
    if (at == entries.end()) at = entries.begin();
    WindowMenuItem(at->window, QString(), nullptr).Event_Action();
  });
  next->setObjectName(QStringLiteral("WindowNext"));
  next->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft), QKeySequence(Qt::CTRL | Qt::Key_F6)});
}

bool WinList::EditCopy_Action() {
  if (!listView_->selectionModel()->hasSelection()) return true;
  const std::optional<std::string> text = SelectedRowsText();
  if (!text) {
    dialogs_.ShowMessage(this,
                         QStringLiteral("The selected rows are too many to copy. Save the listing instead."));
    RestoreFocus();
    return true;
  }
  QGuiApplication::clipboard()->setText(ToQString(*text));
  return true;
}

bool WinList::EditSelectAll_Action() {
  listView_->selectAll();
  return true;
}

bool WinList::EditFind_Action() {
  findBar_->Open();
  return true;
}

bool WinList::EditFilter_Action() {
  filterBar_->Open();
  return true;
}

void WinList::FindNext(bool forward, bool includeCurrent) { findBar_->FindNext(forward, includeCurrent); }

bool WinList::EditGoToAddress_Action() {
  // Asked in the hex pane, the pane goes to the byte and picks the row that owns it.
  const bool inHex = hexPane_->isVisible() && hexPane_->isAncestorOf(QApplication::focusWidget());
  const QString text = dialogs_.AskText(this, QStringLiteral("Go to address (hexadecimal):")).trimmed();
  RestoreFocus();
  if (text.isEmpty()) return true;
  QString digits = text;
  if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) digits = digits.mid(2);
  const std::optional<std::uint64_t> address = ParseHex(digits.toStdString());
  if (!address) {
    dialogs_.ShowMessage(this, QStringLiteral("\u201C%1\u201D is not a hexadecimal address.").arg(text));
    RestoreFocus();
    return true;
  }
  {
    // The first look-up by address sorts every row by its start.
    const WaitNotice notice(*rowCountLabel_, QStringLiteral("Going to %1\u2026").arg(text));
    if (!inHex) GoToAddress(*address);
    // The hex pane shows the very byte, which a row before it may not hold.
    if (hexPane_->isVisible()) hexPane_->GoToOffset(*address, inHex);
  }
  if (inHex) hexPane_->View()->setFocus();
  return true;
}

bool WinList::FileClose_Action() {
  close();
  return true;
}

bool WinList::ViewDetails_Action() {
  ShowDetails(!detailsPane_->isVisible());
  return true;
}

void WinList::ShowDetails(bool shown) {
  const bool opening = shown && !detailsPane_->isVisible();
  detailsPane_->setVisible(shown);
  if (detailsAction_ != nullptr) detailsAction_->setChecked(shown);
  if (opening) {
    // The pane takes the lower part; the list, shorter now, keeps its
    // current row in view once it has its new height.
    const int height = splitter_->height();
    splitter_->setSizes({height - height * kDetailsPanePercent / 100, height * kDetailsPanePercent / 100});
    QMetaObject::invokeMethod(listView_, &ListView::ScrollToCurrent, Qt::QueuedConnection);
  }
  StoreLayout();
}

void WinList::closeEvent(QCloseEvent* event) {
  if (runner_->IsListing() && testAttribute(Qt::WA_DeleteOnClose)) {
    // The listing's call is still on the stack: the window goes once that
    // call is back.
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(runner_, &ListingRunner::Finished, this, &QObject::deleteLater, Qt::SingleShotConnection);
  }
  runner_->Close();
  event->accept();
  emit Closed(this);
}

void WinList::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void WinList::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit DocumentsDropped(paths);
}

}  // namespace quorrin
