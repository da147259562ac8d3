#include "app/win_list.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSaveFile>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/app_dialogs.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "listing/listing_text.h"

namespace quorrin {

namespace {

// The label's one line: what the red numbers mean.
constexpr const char* kStatusLineText = "Tag numbers out of order are shown in red.";
// Space above and below a row's text.
constexpr int kRowPadding = 4;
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

int WinList::InitialColumnWidth(int column, const QFont& font) {
  const QFontMetrics metrics(font);
  const RawColumnText& usual = kUsualRawText[column];
  int widestCharacter = 0;
  for (const char* character = usual.alphabet; *character != '\0'; ++character) {
    widestCharacter = std::max(widestCharacter, metrics.horizontalAdvance(QLatin1Char(*character)));
  }
  return std::max(kColumnWidths[column], usual.characters * widestCharacter + kCellTextMargins);
}

// Receives the rows of the listing: into the model's store, with the window's
// title and its coalesced repaints.
class WinList::Sink : public ListingSink {
 public:
  explicit Sink(WinList& window) : window_(window) {}

  void SetTitle(std::string_view title) override {
    window_.SetTitle(QFile::decodeName(QByteArray(title.data(), static_cast<qsizetype>(title.size()))));
  }
  void Clear() override { window_.model_.Clear(); }
  void AddRow(std::string_view address) override { Store().AddRow(address); }
  std::size_t LastIndex() const override { return window_.model_.Store().LastIndex(); }
  void SetCell(std::size_t row, Column column, std::string_view text) override {
    Store().SetCell(row, column, text);
  }
  void SetBadCell(std::size_t row, bool bad) override { Store().SetBadCell(row, bad); }
  void RedrawNow() override { window_.RedrawNow(); }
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

  lstTags_ = new QTableView(content);
  lstTags_->setObjectName(QStringLiteral("LstTags"));
  lstTags_->setFont(font);
  lstTags_->setModel(&model_);
  lstTags_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstTags_->setSelectionMode(QAbstractItemView::SingleSelection);
  lstTags_->setDragDropMode(QAbstractItemView::NoDragDrop);
  lstTags_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstTags_->setShowGrid(false);
  lstTags_->setWordWrap(false);
  lstTags_->setSortingEnabled(false);
  lstTags_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstTags_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
  layout->addWidget(lstTags_, 1);

  staticText1_ = new QLabel(QString::fromUtf8(kStatusLineText), content);
  staticText1_->setObjectName(QStringLiteral("StaticText1"));
  staticText1_->setFont(font);
  staticText1_->setAlignment(Qt::AlignCenter);
  staticText1_->setFixedHeight(kStatusLineHeight);
  staticText1_->setTextInteractionFlags(Qt::NoTextInteraction);
  staticText1_->setStyleSheet(QStringLiteral("color: black"));
  auto* statusRow = new QHBoxLayout;
  statusRow->setContentsMargins(kStatusLineMargin, 0, kStatusLineMargin, 0);
  statusRow->addWidget(staticText1_);
  layout->addLayout(statusRow);
  setCentralWidget(content);

  BuildMenuBar1(*menuBar());
  windowMenu_ = FindMenu(*menuBar(), QStringLiteral("WindowMenu"));
  InstallMenuHandler(*menuBar(), QStringLiteral("FileSaveAs"), this, &WinList::FileSaveAs_Action);

  resize(kInitialSize.width(), kInitialSize.height() + menuBar()->sizeHint().height());
  lstTags_->setFocus();
}

WinList::~WinList() = default;

ListingSink& WinList::Rows() { return *sink_; }

void WinList::SetTitle(const QString& title) {
  title_ = title;
  // Qt reads "[*]" in a title as the modified mark; "[[*]]" shows it as it is.
  setWindowTitle(QString(title).replace(QStringLiteral("[*]"), QStringLiteral("[[*]]")));
}

ListingOutcome WinList::ListTIFF() {
  listing_ = true;
  closeAfterListing_ = false;
  sinceRedraw_.invalidate();
  ListingOutcome outcome;
  QString failure;
  try {
    outcome = quorrin::ListTIFF(QFile::encodeName(wlistfile_).toStdString(), *sink_);
  } catch (const std::exception& error) {
    // Out of memory, say: the rows listed so far stay, as for any stop.
    failure = QStringLiteral("Processing has stopped: %1").arg(QString::fromLocal8Bit(error.what()));
    model_.Store().Finish();
  }
  model_.ShowNewRows();
  listing_ = false;
  if (closeAfterListing_) {
    // The user closed the window while it was listing.
    close();
    return outcome;
  }
  if (failure.isEmpty() && outcome.opened && !outcome.Complete()) {
    failure = QString::fromStdString(outcome.Message());
  }
  if (!failure.isEmpty()) dialogs_.ShowMessage(this, failure);
  return outcome;
}

void WinList::RedrawNow() {
  if (sinceRedraw_.isValid() && sinceRedraw_.elapsed() < redrawIntervalMs_) return;
  model_.ShowNewRows();
  // Paint what has been listed so far. User input waits until the listing has
  // ended, so no command can act on a window whose listing is still running.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sinceRedraw_.restart();
}

bool WinList::FileSaveAs_Action() {
  const QString suggestedName = title_ + QStringLiteral(".txt");
  const QString suggestedPath =
      wlistfile_.isEmpty() ? suggestedName : QFileInfo(wlistfile_).absoluteDir().filePath(suggestedName);
  const QString target = dialogs_.ChooseFileToSave(this, suggestedPath, SaveDialogFilter());
  if (target.isEmpty()) return true;
  QString reason;
  if (!SaveListing(target, reason)) {
    dialogs_.ShowMessage(this, QStringLiteral("The listing could not be saved to \u201C%1\u201D: %2")
                                   .arg(QDir::toNativeSeparators(target), reason));
  }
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

void WinList::closeEvent(QCloseEvent* event) {
  if (listing_) {
    closeAfterListing_ = true;
    event->ignore();
    return;
  }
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
