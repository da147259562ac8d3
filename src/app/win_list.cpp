#include "app/win_list.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/app_dialogs.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "listing/listing_text.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// The label's one line: what the red numbers mean.
constexpr const char* kStatusLineText = "Tag numbers out of order are shown in red.";
// Space above and below a row's text.
constexpr int kRowPadding = 4;
// The share of the list's height that the details pane takes when it opens.
constexpr int kDetailsPanePercent = 45;
// The saved text goes to the file in pieces of about this size.
constexpr std::size_t kSaveChunkBytes = 1 << 20;

QStringList LocalFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

// What a raw column usually holds, as a number of characters from an alphabet.
// A column is made wide enough for it where the platform's font is wider than
// the one the widths were made for, so that the eight hexadecimal digits of
// V/Off. are never cut short.
struct RawColumnText {
  int characters;
  const char* alphabet;
};
constexpr const char* kHexDigits = "0123456789ABCDEF";
constexpr const char* kDecimalDigits = "0123456789";
constexpr RawColumnText kUsualRawText[] = {{6, kHexDigits},     {5, kDecimalDigits}, {2, kDecimalDigits},
                                           {5, kDecimalDigits}, {8, kHexDigits},     {0, ""}};
// The space a table cell leaves beside its text, on both sides together.
constexpr int kCellTextMargins = 8;

// Writes all of text; a short write is retried, so that a full disk ends in
// an error with its reason.
bool WriteOut(QSaveFile& file, std::string& text) {
  const char* rest = text.data();
  auto left = static_cast<qint64>(text.size());
  while (left > 0) {
    const qint64 written = file.write(rest, left);
    if (written <= 0) return false;
    rest += written;
    left -= written;
  }
  text.clear();
  return true;
}

}  // namespace

namespace {

// The width of a cell that holds the given raw text in the given font.
int RawTextWidth(const RawColumnText& text, const QFont& font) {
  const QFontMetrics metrics(font);
  int widestCharacter = 0;
  for (const char* character = text.alphabet; *character != '\0'; ++character) {
    widestCharacter = std::max(widestCharacter, metrics.horizontalAdvance(QLatin1Char(*character)));
  }
  return text.characters * widestCharacter + kCellTextMargins;
}

}  // namespace

int WinList::InitialColumnWidth(int column, const QFont& font) {
  return std::max(kColumnWidths[column], RawTextWidth(kUsualRawText[column], font));
}

void WinList::FitColumnsToLayout() {
  if (layoutFitted_ || model_.Store().RowCount() < 2) return;
  layoutFitted_ = true;
  if (!FileLayout::Of(model_.Store()).bigTiff) return;
  // A BigTIFF's value fields are 8 bytes: sixteen digits in V/Off.
  constexpr RawColumnText kBigTiffValueOffset = {16, kHexDigits};
  QHeaderView* header = lstTags_->horizontalHeader();
  const int width = RawTextWidth(kBigTiffValueOffset, header->font());
  if (header->sectionSize(kValueOffset) < width) header->resizeSection(kValueOffset, width);
}

// Receives the rows of the listing: into the model's store, with the window's
// title and its coalesced repaints. A listing the user has stopped ends here,
// by an exception through the walk, which keeps every row listed so far.
class WinList::Sink : public ListingSink {
 public:
  explicit Sink(WinList& window) : window_(window) {}

  void SetTitle(std::string_view title) override {
    window_.SetTitle(QFile::decodeName(QByteArray(title.data(), static_cast<qsizetype>(title.size()))));
  }
  void Clear() override {
    // The window empties itself before it lists; views hear of it once.
    if (window_.model_.Store().RowCount() != 0) window_.model_.Clear();
  }
  void AddRow(std::string_view address) override {
    if (window_.cancelRequested_) throw Cancelled{};
    Store().AddRow(address);
  }
  std::size_t LastIndex() const override { return window_.model_.Store().LastIndex(); }
  void SetCell(std::size_t row, Column column, std::string_view text) override {
    Store().SetCell(row, column, text);
  }
  void SetBadCell(std::size_t row, bool bad) override { Store().SetBadCell(row, bad); }
  void NoteBadTag(std::size_t row, const BadTagNote& note) override { window_.model_.NoteBadTag(row, note); }
  bool RedrawNow() override {
    window_.RedrawNow();
    return true;
  }
  bool WantsFacts() const override { return true; }
  void SetFileFacts(const FileFacts& file) override { Store().SetFileFacts(file); }
  void AddDirectory(const DirectoryFacts& directory) override { Store().AddDirectory(directory); }
  void SetFacts(std::size_t row, const RowFacts& facts) override { Store().SetFacts(row, facts); }
  void Finish() override {
    Store().Finish();
    window_.model_.ShowNewRows();
  }

 private:
  RowStore& Store() { return window_.model_.Store(); }

  WinList& window_;
};

WinList::WinList(AppDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), model_(this), sink_(std::make_unique<Sink>(*this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  SetTitle(QStringLiteral("Untitled"));

  QFont font = QApplication::font();
  font.setPointSize(kFontPointSize);

  auto* content = new QWidget(this);
  content->setMinimumSize(kMinimumSize);
  content->setMaximumSize(kMaximumSize);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The list over the details pane, which is hidden until asked for.
  splitter_ = new QSplitter(Qt::Vertical, content);
  splitter_->setChildrenCollapsible(false);
  lstTags_ = new QTableView(splitter_);
  lstTags_->setObjectName(QStringLiteral("LstTags"));
  lstTags_->setFont(font);
  lstTags_->setModel(&model_);
  lstTags_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstTags_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstTags_->setDragDropMode(QAbstractItemView::NoDragDrop);
  lstTags_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstTags_->setShowGrid(false);
  lstTags_->setWordWrap(false);
  lstTags_->setSortingEnabled(false);
  lstTags_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstTags_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  lstTags_->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* rows = lstTags_->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(0);
  rows->setDefaultSectionSize(QFontMetrics(font).height() + kRowPadding);
  QHeaderView* header = lstTags_->horizontalHeader();
  header->setFont(font);
  header->setSectionsMovable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(true);
  for (int column = 0; column < static_cast<int>(std::size(kColumnWidths)); ++column) {
    header->resizeSection(column, InitialColumnWidth(column, font));
  }
  // A column widened by a drag or fitted to its contents (a double-click on
  // its border) never pushes the Value column out of view.
  connect(header, &QHeaderView::sectionResized, this,
          [this](int column, int, int) { KeepLastColumnVisible(column); });
  lstTags_->installEventFilter(this);
  lstTags_->viewport()->installEventFilter(this);
  splitter_->addWidget(lstTags_);
  BuildDetailsPane(splitter_);
  layout->addWidget(splitter_, 1);

  BuildFindBar(content);
  layout->addWidget(findBar_);

  staticText1_ = new QLabel(QString::fromUtf8(kStatusLineText), content);
  staticText1_->setObjectName(QStringLiteral("StaticText1"));
  staticText1_->setFont(font);
  staticText1_->setAlignment(Qt::AlignCenter);
  staticText1_->setFixedHeight(kStatusLineHeight);
  staticText1_->setTextInteractionFlags(Qt::NoTextInteraction);
  staticText1_->setStyleSheet(QStringLiteral("color: black"));
  // While a listing runs, its growing row count shows left of the label.
  rowCountLabel_ = new QLabel(content);
  rowCountLabel_->setObjectName(QStringLiteral("RowCount"));
  rowCountLabel_->setFont(font);
  rowCountLabel_->setFixedSize(kStatusLineMargin, kStatusLineHeight);
  rowCountLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  rowCountLabel_->setIndent(kRowPadding);
  auto* statusRow = new QHBoxLayout;
  statusRow->setContentsMargins(0, 0, kStatusLineMargin, 0);
  statusRow->setSpacing(0);
  statusRow->addWidget(rowCountLabel_);
  statusRow->addWidget(staticText1_);
  layout->addLayout(statusRow);
  setCentralWidget(content);

  BuildMenuBar1(*menuBar());
  windowMenu_ = FindMenu(*menuBar(), QStringLiteral("WindowMenu"));
  const QMenuBar& bar = *menuBar();
  InstallMenuHandler(bar, QStringLiteral("FileSaveAs"), this, &WinList::FileSaveAs_Action);
  InstallMenuHandler(bar, QStringLiteral("FileClose"), this, &WinList::FileClose_Action);
  InstallMenuHandler(bar, QStringLiteral("EditCopy"), this, &WinList::EditCopy_Action);
  InstallMenuHandler(bar, QStringLiteral("EditSelectAll"), this, &WinList::EditSelectAll_Action);
  InstallMenuHandler(bar, QStringLiteral("EditFind"), this, &WinList::EditFind_Action);
  InstallMenuHandler(bar, QStringLiteral("EditGoToAddress"), this, &WinList::EditGoToAddress_Action);
  InstallMenuHandler(bar, QStringLiteral("ViewDetails"), this, &WinList::ViewDetails_Action);
  saveAsAction_ = FindMenuItem(bar, QStringLiteral("FileSaveAs"));
  copyAction_ = FindMenuItem(bar, QStringLiteral("EditCopy"));
  detailsAction_ = FindMenuItem(bar, QStringLiteral("ViewDetails"));
  connect(lstTags_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateCopyEnabled(); });
  connect(lstTags_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    detailsOffset_.reset();
    RefreshDetails();
  });
  // A double-click or Enter on a row shows its details.
  connect(lstTags_, &QAbstractItemView::activated, this, [this] { ShowDetails(true); });
  UpdateCopyEnabled();
  BuildContextMenu();

  // F3 and Shift+F3 find again wherever the focus is in the window.
  auto* findNext = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(findNext, &QShortcut::activated, this, [this] { FindNext(true); });
  auto* findPrevious = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
  connect(findPrevious, &QShortcut::activated, this, [this] { FindNext(false); });

  resize(kInitialSize.width(), kInitialSize.height() + menuBar()->sizeHint().height());
  lstTags_->setFocus();
}

WinList::~WinList() = default;

ListingSink& WinList::Rows() { return *sink_; }

void WinList::BuildFindBar(QWidget* parent) {
  findBar_ = new QWidget(parent);
  findBar_->setObjectName(QStringLiteral("FindBar"));
  auto* row = new QHBoxLayout(findBar_);
  row->setContentsMargins(kRowPadding, kRowPadding / 2, kRowPadding, kRowPadding / 2);
  auto* label = new QLabel(QStringLiteral("Find:"), findBar_);
  findEdit_ = new QLineEdit(findBar_);
  findEdit_->setObjectName(QStringLiteral("FindEdit"));
  findEdit_->setClearButtonEnabled(true);
  findStatus_ = new QLabel(findBar_);
  findStatus_->setObjectName(QStringLiteral("FindStatus"));
  auto* closeButton = new QPushButton(QStringLiteral("Close"), findBar_);
  closeButton->setFocusPolicy(Qt::NoFocus);
  label->setBuddy(findEdit_);
  row->addWidget(label);
  row->addWidget(findEdit_, 1);
  row->addWidget(findStatus_);
  row->addWidget(closeButton);
  findBar_->hide();

  // Typing searches from the current row on; Enter finds the next match.
  connect(findEdit_, &QLineEdit::textEdited, this, [this] { FindNext(true, true); });
  connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
  const auto hide = [this] {
    findBar_->hide();
    lstTags_->setFocus();
  };
  connect(closeButton, &QPushButton::clicked, this, hide);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), findBar_);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, hide);
}

void WinList::BuildDetailsPane(QWidget* parent) {
  detailsPane_ = new QWidget(parent);
  detailsPane_->setObjectName(QStringLiteral("DetailsPane"));
  auto* column = new QVBoxLayout(detailsPane_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  detailsText_ = new QPlainTextEdit(detailsPane_);
  detailsText_->setObjectName(QStringLiteral("DetailsText"));
  detailsText_->setReadOnly(true);
  detailsText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  detailsText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  goToButton_ = new QPushButton(QStringLiteral("Go to Offset"), detailsPane_);
  goToButton_->setObjectName(QStringLiteral("GoToOffset"));
  connect(goToButton_, &QPushButton::clicked, this, &WinList::GoToCurrentTarget);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(kRowPadding, kRowPadding / 2, kRowPadding, kRowPadding / 2);
  buttons->addWidget(goToButton_);
  buttons->addStretch(1);
  column->addWidget(detailsText_, 1);
  column->addLayout(buttons);
  splitter_->addWidget(detailsPane_);
  detailsPane_->hide();
}

void WinList::BuildContextMenu() {
  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName(QStringLiteral("ListContextMenu"));
  QAction* copy = contextMenu_->addAction(QStringLiteral("Copy"));
  QAction* copyCell = contextMenu_->addAction(QStringLiteral("Copy Cell"));
  QAction* goTo = contextMenu_->addAction(QStringLiteral("Go to Offset"));
  connect(copy, &QAction::triggered, this, &WinList::EditCopy_Action);
  connect(
      lstTags_, &QWidget::customContextMenuRequested, this, [this, copy, copyCell, goTo](const QPoint& at) {
        const QModelIndex index = lstTags_->indexAt(at);
        if (index.isValid() && !lstTags_->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
          SelectRow(static_cast<std::size_t>(index.row()));
        }
        copy->setEnabled(lstTags_->selectionModel()->hasSelection());
        copyCell->setEnabled(index.isValid());
        goTo->setEnabled(CurrentRowBytes().target.has_value());
        disconnect(copyCell, &QAction::triggered, nullptr, nullptr);
        const QString cell = index.data().toString();
        connect(copyCell, &QAction::triggered, this, [cell] { QGuiApplication::clipboard()->setText(cell); });
        contextMenu_->popup(lstTags_->viewport()->mapToGlobal(at));
      });
  connect(goTo, &QAction::triggered, this, &WinList::GoToCurrentTarget);
}

void WinList::SetTitle(const QString& title) {
  title_ = title;
  // Qt reads "[*]" in a title as the modified mark; "[[*]]" shows it as it is.
  setWindowTitle(QString(title).replace(QStringLiteral("[*]"), QStringLiteral("[[*]]")));
}

ListingOutcome WinList::ListTIFF() {
  if (inListTIFF_) {
    Relist();
    return {};
  }
  inListTIFF_ = true;
  ListingOutcome outcome;
  QString failure;
  bool cancelled = false;
  do {
    relistPending_ = false;
    cancelRequested_ = false;
    failure.clear();
    outcome = ListOnce(failure, cancelled);
  } while (relistPending_ && !closed_);
  inListTIFF_ = false;
  if (closed_) {
    // The user closed the window while it was listing; it goes now.
    if (deleteAfterListing_) deleteLater();
    return outcome;
  }
  if (!cancelled && failure.isEmpty() && outcome.opened && !outcome.Complete()) {
    failure = QString::fromStdString(outcome.Message());
  }
  if (!failure.isEmpty()) {
    dialogs_.ShowMessage(this, failure);
    RestoreFocus();
  }
  return outcome;
}

ListingOutcome WinList::ListOnce(QString& failure, bool& cancelled) {
  ListingOutcome outcome;
  cancelled = false;
  if (wlistfile_.isEmpty()) {
    outcome.opened = false;
    return outcome;
  }
  // The title is the file's name before the file is opened, so that a file
  // that cannot be opened is still named in its window.
  const QString name = QFileInfo(wlistfile_).fileName();
  SetTitle(name);
  file_.reset();
  detailsOffset_.reset();
  model_.Clear();
  layoutFitted_ = false;
  file_ = ReadFile::Open(QFile::encodeName(wlistfile_).toStdString(), outcome.openError);
  if (!file_) {
    outcome.opened = false;
    RefreshDetails();
    return outcome;
  }
  listing_ = true;
  SetBusy(true);
  sinceRedraw_.invalidate();
  try {
    outcome = quorrin::ListTIFF(*file_, QFile::encodeName(name).toStdString(), *sink_, limits_);
  } catch (const Cancelled&) {
    cancelled = true;
    model_.Store().Finish();
  } catch (const std::exception& error) {
    // Out of memory, say: the rows listed so far stay, as for any stop.
    failure = QStringLiteral("Processing has stopped: %1").arg(QString::fromLocal8Bit(error.what()));
    model_.Store().Finish();
  }
  model_.ShowNewRows();
  FitColumnsToLayout();
  listing_ = false;
  SetBusy(false);
  RefreshDetails();
  return outcome;
}

void WinList::Relist() {
  if (closed_) return;
  if (inListTIFF_) {
    relistPending_ = true;
    cancelRequested_ = true;
    return;
  }
  ListTIFF();
}

void WinList::RedrawNow() {
  if (sinceRedraw_.isValid() && sinceRedraw_.elapsed() < redrawIntervalMs_) return;
  model_.ShowNewRows();
  FitColumnsToLayout();
  rowCountLabel_->setText(QStringLiteral("Listing: %L1 rows").arg(model_.rowCount()));
  // Paint what has been listed so far and answer the user: a close or a quit
  // stops the listing here, and what could disturb it (Save As) waits.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  sinceRedraw_.restart();
  if (cancelRequested_) throw Cancelled{};
}

void WinList::SetBusy(bool busy) {
  if (busy) {
    lstTags_->viewport()->setCursor(Qt::BusyCursor);
  } else {
    lstTags_->viewport()->unsetCursor();
    rowCountLabel_->clear();
  }
  if (saveAsAction_ != nullptr) saveAsAction_->setEnabled(!busy);
}

void WinList::RestoreFocus() {
  // Without a window manager nobody gives the focus back after a dialog.
  if (!isVisible()) return;
  raise();
  activateWindow();
}

bool WinList::FileSaveAs_Action() {
  if (listing_) return true;
  const QString suggestedName = title_ + QStringLiteral(".txt");
  const QString suggestedPath =
      wlistfile_.isEmpty() ? suggestedName : QFileInfo(wlistfile_).absoluteDir().filePath(suggestedName);
  const QString target = dialogs_.ChooseFileToSave(this, suggestedPath, SaveDialogFilter());
  if (!target.isEmpty()) {
    QString reason;
    if (!SaveListing(target, reason)) {
      dialogs_.ShowMessage(this, QStringLiteral("The listing could not be saved to \u201C%1\u201D: %2")
                                     .arg(QDir::toNativeSeparators(target), reason));
    }
  }
  RestoreFocus();
  return true;
}

bool WinList::SaveListing(const QString& path, QString& reason) const {
  QSaveFile file(path);
  // Unbuffered: a write that fails while a buffer is flushed on commit would
  // not stop the commit, and a cut-short file would replace the old one.
  // The text goes out in large pieces, so no buffer is missed.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    reason = file.errorString();
    return false;
  }
  std::string text;
  const QByteArray title = title_.toUtf8();
  AppendSavedHeader(text, std::string_view(title.constData(), static_cast<std::size_t>(title.size())),
                    kSavedLineEnding);
  const RowStore& store = model_.Store();
  RowCells cells;
  bool written = true;
  for (std::size_t row = 0; written && row < store.RowCount(); ++row) {
    for (int column = 0; column < kColumnCount; ++column) {
      cells[static_cast<std::size_t>(column)] = store.Cell(row, column);
    }
    AppendSavedRow(text, cells, kSavedLineEnding);
    if (text.size() >= kSaveChunkBytes) written = WriteOut(file, text);
  }
  if (written && WriteOut(file, text) && file.commit()) return true;
  // The temporary file goes; a file already at path stays as it was.
  reason = file.errorString();
  file.cancelWriting();
  return false;
}

void WinList::SetWindowMenuEntries(const std::vector<WindowEntry>& entries) {
  if (windowMenu_ == nullptr) return;
  windowMenu_->clear();
  for (const WindowEntry& entry : entries) {
    windowMenu_->addAction(new WindowMenuItem(entry.window, entry.text, windowMenu_));
  }
}

void WinList::UpdateCopyEnabled() {
  if (copyAction_ != nullptr) copyAction_->setEnabled(lstTags_->selectionModel()->hasSelection());
}

std::optional<std::string> WinList::SelectedRowsText(std::size_t maxBytes) const {
  // Row ranges, not indexes: a selection of a million rows stays a few ranges.
  std::vector<std::pair<int, int>> ranges;
  for (const QItemSelectionRange& range : lstTags_->selectionModel()->selection()) {
    ranges.emplace_back(range.top(), range.bottom());
  }
  std::sort(ranges.begin(), ranges.end());
  std::string text;
  int nextRow = 0;
  for (const auto& [top, bottom] : ranges) {
    const int first = std::max(top, nextRow);
    if (first > bottom) continue;
    if (!model_.AppendRowsText(text, static_cast<std::size_t>(first), static_cast<std::size_t>(bottom),
                               maxBytes)) {
      return std::nullopt;
    }
    nextRow = bottom + 1;
  }
  return text;
}

bool WinList::EditCopy_Action() {
  if (!lstTags_->selectionModel()->hasSelection()) return true;
  const std::optional<std::string> text = SelectedRowsText();
  if (!text) {
    dialogs_.ShowMessage(this,
                         QStringLiteral("The selected rows are too many to copy. Save the listing instead."));
    RestoreFocus();
    return true;
  }
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
  return true;
}

bool WinList::EditSelectAll_Action() {
  lstTags_->selectAll();
  return true;
}

bool WinList::EditFind_Action() {
  findBar_->show();
  findEdit_->setFocus();
  findEdit_->selectAll();
  return true;
}

bool WinList::EditGoToAddress_Action() {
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
  GoToAddress(*address);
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
    QMetaObject::invokeMethod(
        this, [this] { lstTags_->scrollTo(lstTags_->currentIndex()); }, Qt::QueuedConnection);
  }
  RefreshDetails();
}

int WinList::CurrentRow() const {
  const QModelIndex current = lstTags_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void WinList::SelectRow(std::size_t row) {
  if (row >= static_cast<std::size_t>(model_.rowCount())) return;
  const QModelIndex index = model_.index(static_cast<int>(row), 0);
  lstTags_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lstTags_->scrollTo(index);
}

void WinList::FindNext(bool forward, bool includeCurrent) {
  if (!findBar_->isVisible()) findBar_->show();
  const QByteArray needle = findEdit_->text().toUtf8();
  const auto rows = static_cast<std::size_t>(model_.rowCount());
  if (needle.isEmpty() || rows == 0) {
    findStatus_->clear();
    return;
  }
  const int current = CurrentRow();
  std::size_t from = 0;
  if (current < 0) {
    from = forward ? 0 : rows - 1;
  } else if (includeCurrent) {
    from = static_cast<std::size_t>(current);
  } else if (forward) {
    from = static_cast<std::size_t>(current) + 1 == rows ? 0 : static_cast<std::size_t>(current) + 1;
  } else {
    from = current == 0 ? rows - 1 : static_cast<std::size_t>(current) - 1;
  }
  const std::optional<std::size_t> found = model_.Find(
      std::string_view(needle.constData(), static_cast<std::size_t>(needle.size())), from, forward);
  if (!found) {
    findStatus_->setText(QStringLiteral("No match"));
    return;
  }
  findStatus_->clear();
  SelectRow(*found);
}

RowBytes WinList::CurrentRowBytes() {
  const int row = CurrentRow();
  if (row < 0 || !file_) return {};
  return DescribeRow(model_.Store(), static_cast<std::size_t>(row), FileLayout::Of(model_.Store()), *file_);
}

void WinList::GoToCurrentTarget() {
  const RowBytes bytes = CurrentRowBytes();
  if (bytes.target) GoToOffset(*bytes.target);
}

void WinList::GoToOffset(std::uint64_t offset) {
  const std::string address = HexText(offset);
  const RowStore& store = model_.Store();
  const auto rows = static_cast<std::size_t>(model_.rowCount());
  for (std::size_t row = 0; row < rows; ++row) {
    if (store.Cell(row, kAddress) == address) {
      SelectRow(row);
      return;
    }
  }
  // No row lists it: the bytes there.
  detailsOffset_ = offset;
  ShowDetails(true);
}

void WinList::GoToAddress(std::uint64_t address) {
  const RowStore& store = model_.Store();
  const auto rows = static_cast<std::size_t>(model_.rowCount());
  std::optional<std::size_t> best;
  std::uint64_t bestAddress = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::optional<std::uint64_t> rowAddress = ParseHex(store.Cell(row, kAddress));
    if (!rowAddress || *rowAddress > address) continue;
    if (!best || *rowAddress > bestAddress) {
      best = row;
      bestAddress = *rowAddress;
    }
  }
  if (best) SelectRow(*best);
}

void WinList::RefreshDetails() {
  if (!detailsPane_->isVisible()) return;  // bytes are read only to be shown
  std::string text;
  if (detailsOffset_ && file_) {
    text = "Bytes at " + HexText(*detailsOffset_) + ", which no row lists:\n";
    text += DumpText(*detailsOffset_, kDumpBytes, *file_);
    goToButton_->setEnabled(false);
    detailsText_->setPlainText(QString::fromStdString(text));
    return;
  }
  const int current = CurrentRow();
  if (current < 0) {
    goToButton_->setEnabled(false);
    detailsText_->clear();
    return;
  }
  const auto row = static_cast<std::size_t>(current);
  const RowStore& store = model_.Store();
  // The short raw cells on one line, the names and values each on a line of their own.
  for (int column = 0; column < kColumnCount; ++column) {
    text += kColumnHeaders[static_cast<std::size_t>(column)];
    text += ": ";
    text += store.Cell(row, column);
    text += column < kIdentification - 1 ? "   " : "\n";
  }
  if (const BadTagNote* note = store.BadCell(row) ? model_.BadTagNoteOf(row) : nullptr) {
    text += '\n';
    text += BadTagText(*note);
    text += '\n';
  }
  RowBytes bytes;
  if (file_) {
    // The identifier row tells the layout, also while the listing still runs.
    const FileLayout layout = FileLayout::Of(store);
    bytes = DescribeRow(store, row, layout, *file_);
    const std::string bytesText = RowBytesText(bytes, layout, *file_);
    if (!bytesText.empty()) {
      text += '\n';
      text += bytesText;
    }
  }
  goToButton_->setEnabled(bytes.target.has_value());
  detailsText_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString WinList::CellToolTip(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const QString why = index.data(Qt::ToolTipRole).toString();
  if (!why.isEmpty()) return why;
  const QString text = index.data().toString();
  const int room = lstTags_->visualRect(index).width() - kCellTextMargins;
  if (text.isEmpty() || lstTags_->fontMetrics().horizontalAdvance(text) <= room) return {};
  if (text.size() <= kMaxToolTipCharacters) return text;
  return text.left(kMaxToolTipCharacters) + QChar(0x2026);
}

void WinList::KeepLastColumnVisible(int resizedColumn) {
  constexpr int kLastColumn = kColumnCount - 1;
  if (fittingColumns_ || resizedColumn == kLastColumn) return;
  QHeaderView* header = lstTags_->horizontalHeader();
  const int room = lstTags_->viewport()->width() - kMinimumLastColumnWidth;
  int used = 0;
  for (int column = 0; column < kLastColumn; ++column) used += header->sectionSize(column);
  int excess = used - room;
  if (excess <= 0) return;
  // The column just resized gives the room back first, then the others from the right.
  std::vector<int> order;
  if (resizedColumn >= 0) order.push_back(resizedColumn);
  for (int column = kLastColumn - 1; column >= 0; --column) {
    if (column != resizedColumn) order.push_back(column);
  }
  fittingColumns_ = true;
  for (const int column : order) {
    const int size = header->sectionSize(column);
    const int give = std::min(excess, std::max(0, size - header->minimumSectionSize()));
    if (give > 0) header->resizeSection(column, size - give);
    excess -= give;
    if (excess <= 0) break;
  }
  fittingColumns_ = false;
}

bool WinList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstTags_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    // The list's own copy takes one cell; the keys do what Edit > Copy does.
    EditCopy_Action();
    return true;
  }
  if (watched == lstTags_->viewport()) {
    if (event->type() == QEvent::ToolTip) {
      const auto* help = static_cast<QHelpEvent*>(event);
      const QString tip = CellToolTip(lstTags_->indexAt(help->pos()));
      if (tip.isEmpty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(help->globalPos(), tip, lstTags_->viewport());
      }
      return true;
    }
    if (event->type() == QEvent::Resize) KeepLastColumnVisible(-1);
  }
  return QMainWindow::eventFilter(watched, event);
}

void WinList::closeEvent(QCloseEvent* event) {
  if (inListTIFF_) {
    // The listing's call is still on the stack: stop the listing, and let the
    // window go once that call is back.
    cancelRequested_ = true;
    if (testAttribute(Qt::WA_DeleteOnClose)) {
      setAttribute(Qt::WA_DeleteOnClose, false);
      deleteAfterListing_ = true;
    }
  }
  closed_ = true;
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
