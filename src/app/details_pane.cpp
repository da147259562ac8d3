/*
 * Implements a read-only, fixed-width text above two buttons, hidden until first shown. Refresh is
 * the one renderer. It shows either the bytes at an offset given to ShowOffset, or the current
 * row's cells, bad-tag note, entry values, bytes and matching findings. It also sets which buttons
 * are enabled. A change of current row, new findings or showing the pane all call Refresh. A
 * change of row and a model reset both drop the offset, so the row view returns. The buttons turn
 * the row's description into request signals.
 */
#include "app/details_pane.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "app/list_view.h"
#include "app/listing_model.h"
#include "app/qt_text.h"
#include "check/check.h"
#include "examine/entry_values.h"
#include "examine/row_bytes.h"
#include "examine/row_filter.h"
#include "listing/text_forms.h"

namespace quorrin {

DetailsPane::DetailsPane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection) {
  setObjectName(QStringLiteral("DetailsPane"));
  constexpr int kPadding = ListView::kRowPadding;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("DetailsText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab goes on to the buttons; the text keeps the copy keys from the window's menu.
  text_->setTabChangesFocus(true);
  // Lets eventFilter claim Copy and Select All before the window's shortcuts see them.
  text_->installEventFilter(this);
  goToButton_ = new QPushButton(QStringLiteral("Go to Offset"), this);
  goToButton_->setObjectName(QStringLiteral("GoToOffset"));
  hexButton_ = new QPushButton(QStringLiteral("Show in Hex"), this);
  hexButton_->setObjectName(QStringLiteral("ShowInHex"));
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding / 2);
  buttons->addWidget(goToButton_);
  buttons->addWidget(hexButton_);
  buttons->addStretch(1);
  column->addWidget(text_, 1);
  column->addLayout(buttons);
  // Refresh does nothing while the pane is hidden; showEvent renders once it appears.
  hide();

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape fires only while focus is in the pane or its children, so other Escape shortcuts in the
  // window keep working.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &DetailsPane::CloseRequested);

  connect(goToButton_, &QPushButton::clicked, this, [this] {
    const int row = CurrentRow();
    if (row < 0) return;
    if (const std::optional<std::uint64_t> target =
            DescribeRow(model_.Store(), static_cast<std::size_t>(row)).target) {
      emit GoToOffsetRequested(*target);
    }
  });
  connect(hexButton_, &QPushButton::clicked, this, [this] {
    // In offset mode no row gives a length, so one byte at the offset is sent.
    if (offset_) {
      emit ShowInHexRequested(*offset_, 1);
      return;
    }
    const int row = CurrentRow();
    if (row < 0) return;
    const RowBytes bytes = DescribeRow(model_.Store(), static_cast<std::size_t>(row));
    if (bytes.kind != RowBytes::Kind::kNone) emit ShowInHexRequested(bytes.address, bytes.size);
  });
  connect(&selection_, &QItemSelectionModel::currentRowChanged, this, [this] {
    offset_.reset();
    Refresh();
  });
  // A new listing: the offset shown belonged to the one before.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { offset_.reset(); });
}

bool DetailsPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_ && event->type() == QEvent::ShortcutOverride) {
    // Inside the text, Copy and Select All act on the text, not on the list's rows.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      // Accepting the override makes Qt deliver the key to the text as an ordinary key press,
      // instead of triggering the window's shortcut.
      event->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Nothing is redrawn here; the caller's next Refresh reads the new stream.
void DetailsPane::SetFile(ReadFile* file) { file_ = file; }

void DetailsPane::SetFindings(const check::CheckReport* report) {
  findings_ = report;
  Refresh();
}

namespace {

// The findings whose bytes meet the row's own bytes or its values, one line each.
std::string RowFindingsText(const check::CheckReport& report, const RowFacts& facts) {
  std::string text;
  for (const check::Finding& finding : report.findings) {
    if (!RowMeets(facts, finding.address, finding.length)) continue;
    // The heading is added only with the first matching finding, so with no match an empty string
    // is returned and nothing is appended.
    if (text.empty()) text = "\nProblems:\n";
    text += "  ";
    text += check::SeverityName(finding.severity);
    text += " at ";
    text += HexText(finding.address);
    text += ": ";
    text += finding.message;
    text += " [";
    text += finding.code;
    text += "]\n";
  }
  return text;
}

}  // namespace

void DetailsPane::ShowOffset(std::uint64_t offset) {
  // The offset stays until the current row changes or the model resets.
  offset_ = offset;
  Refresh();
}

void DetailsPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
}

int DetailsPane::CurrentRow() const {
  const QModelIndex current = selection_.currentIndex();
  return current.isValid() ? current.row() : -1;
}

void DetailsPane::Refresh() {
  if (!isVisible()) return;  // bytes are read only to be shown
  std::string text;
  // Without a stream, the offset cannot be read, so the row view is shown instead.
  if (offset_ && file_ != nullptr) {
    text = "Bytes at " + HexText(*offset_) + ", which no row lists:\n";
    text += DumpText(*offset_, kDumpBytes, *file_);
    // An offset no row lists has no target to go to.
    goToButton_->setEnabled(false);
    hexButton_->setEnabled(true);
    text_->setPlainText(QString::fromStdString(text));
    return;
  }
  const int current = CurrentRow();
  if (current < 0) {
    goToButton_->setEnabled(false);
    hexButton_->setEnabled(false);
    text_->clear();
    return;
  }
  const auto row = static_cast<std::size_t>(current);
  const RowStore& store = model_.Store();
  // The short raw cells on one line, the names and values each on a line of their own.
  for (int column = 0; column < kColumnCount; ++column) {
    text += kColumnHeaders[static_cast<std::size_t>(column)];
    text += ": ";
    text += store.Cell(row, column);
    // Columns before kIdentification - 1 share one line, three spaces apart; that column and each
    // one after it ends with a newline.
    text += column < kIdentification - 1 ? "   " : "\n";
  }
  // The model is asked for a note only when the row has a bad cell, and it may still return none.
  if (const BadTagNote* note = store.BadCell(row) ? model_.BadTagNoteOf(row) : nullptr) {
    text += '\n';
    text += BadTagText(*note);
    text += '\n';
  }
  const RowBytes bytes = DescribeRow(store, row);
  // Without a stream, only the cells, the note and the findings are shown.
  if (file_ != nullptr) {
    // An entry's type and values first, then the bytes they are read from.
    if (const std::string valuesText = EntryValuesText(store, row, *file_); !valuesText.empty()) {
      text += '\n';
      text += valuesText;
    }
    const std::string bytesText = RowBytesText(bytes, *file_);
    if (!bytesText.empty()) {
      text += '\n';
      text += bytesText;
    }
  }
  if (findings_ != nullptr) text += RowFindingsText(*findings_, store.Facts(row));
  // Go to needs a stream and a target; Show in Hex needs a stream and row bytes of some kind.
  goToButton_->setEnabled(file_ != nullptr && bytes.target.has_value());
  hexButton_->setEnabled(file_ != nullptr && bytes.kind != RowBytes::Kind::kNone);
  text_->setPlainText(ToQString(text));
}

}  // namespace quorrin
