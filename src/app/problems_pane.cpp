/*
 * Shows a file's check findings as a title label over a three-column tree. ShowChecking, ShowModel
 * and Drop set report_ and checking_, then ShowReport rebuilds the title and starts AddFindings.
 * AddFindings adds one batch and schedules itself on a zero timer until every finding is listed,
 * and it stops if report_ has been replaced meanwhile. Each item keeps its finding's address and
 * length in data roles on column 0, and choosing an item emits FindingChosen with them. Showing
 * the pane emits Wanted, so its owner can ask for a walk.
 */
#include "app/problems_pane.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <string_view>

#include "app/model_job.h"
#include "app/qt_text.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// These roles are read back from column 0 when an item is chosen.
constexpr int kAddressRole = Qt::UserRole;
constexpr int kLengthRole = Qt::UserRole + 1;

// The list of findings. The focus coming in makes the first finding current
// without the user choosing it; that must not move the listing's row.
class FindingsList : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  bool TakingFocus() const { return takingFocus_; }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    // The base handler may make the first item current and emit currentItemChanged before it
    // returns; the choose lambda sees this flag set and ignores that change.
    takingFocus_ = true;
    QTreeWidget::focusInEvent(event);
    takingFocus_ = false;
  }

 private:
  bool takingFocus_ = false;
};

QString Counted(std::size_t count, const char* one, const char* many) {
  // %L1 groups digits by the locale, so in an English locale 1234 errors gives "1,234 errors",
  // while a count of 1 picks the singular word.
  return QStringLiteral("%L1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// The report of a check that failed with fault: the file not checked, and why.
check::CheckReport FailedCheck(const std::string& name, std::string_view fault) {
  // With opened false, CountsText says "not checked" and ShowReport adds openError to the title;
  // for example, name "a.tif" and fault "std::bad_alloc" give "a.tif could not be checked:
  // std::bad_alloc".
  check::CheckReport report;
  report.opened = false;
  report.openError = name + " could not be checked: " + std::string(fault);
  return report;
}

}  // namespace

QIcon SeverityIcon(check::Severity severity) {
  QStyle* style = QApplication::style();
  // kInfo leaves the switch and gets the information icon below, as any value not named here
  // would.
  switch (severity) {
    case check::Severity::kError:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case check::Severity::kWarning:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case check::Severity::kInfo:
      break;
  }
  return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

ProblemsPane::ProblemsPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProblemsPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  title_ = new QLabel(QStringLiteral("Problems"), this);
  title_->setObjectName(QStringLiteral("ProblemsTitle"));
  title_->setIndent(4);
  for (const check::Severity severity :
       {check::Severity::kError, check::Severity::kWarning, check::Severity::kInfo}) {
    // icons_ has three slots indexed by the severity's integer value, so each severity must cast
    // to 0, 1 or 2.
    icons_[static_cast<std::size_t>(severity)] = SeverityIcon(severity);
  }
  auto* list = new FindingsList(this);
  list_ = list;
  list_->setObjectName(QStringLiteral("ProblemsList"));
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Address"), QStringLiteral("Message")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->header()->setStretchLastSection(true);
  // Widths from the font, not from the rows: fitting columns to 10,000 rows
  // on every batch added would cost more than the rows themselves.
  const QFontMetrics metrics(list_->font());
  // The view's iconSize may be invalid when nothing has set it; the font's line height then stands
  // in for the icon's width.
  const int iconRoom = list_->iconSize().isValid() ? list_->iconSize().width() : metrics.height();
  // Column 0 fits the word "warning", its icon and two line heights of padding; column 1 fits a
  // ten-character hex address plus one line height.
  list_->header()->resizeSection(
      0, metrics.horizontalAdvance(QStringLiteral("warning")) + iconRoom + metrics.height() * 2);
  list_->header()->resizeSection(
      1, metrics.horizontalAdvance(QStringLiteral("0x0000000000")) + metrics.height());
  column->addWidget(title_);
  column->addWidget(list_, 1);
  // The pane starts hidden; showing it later emits Wanted through showEvent.
  hide();

  const auto choose = [this, list](QTreeWidgetItem* item) {
    if (list->TakingFocus()) return;
    // The item is null when the list is cleared, and an item without an address role emits
    // nothing.
    const QVariant address = item != nullptr ? item->data(0, kAddressRole) : QVariant();
    if (address.isValid())
      emit FindingChosen(address.value<std::uint64_t>(), item->data(0, kLengthRole).value<std::uint64_t>());
  };
  connect(list_, &QTreeWidget::currentItemChanged, this, choose);
  // A click on the finding already current chooses it again, as Enter does.
  connect(list_, &QTreeWidget::itemClicked, this, [this, choose](QTreeWidgetItem* item) {
    // A click on another item already reaches choose through currentItemChanged, so only a click
    // on the current item passes here, which avoids choosing twice.
    if (item == list_->currentItem()) choose(item);
  });
  connect(list_, &QTreeWidget::itemActivated, this, choose);
}

// Drop and ShowChecking differ only in checking_, which decides whether the empty title reads
// "Problems" or "Problems: checking…".
void ProblemsPane::Drop() {
  checking_ = false;
  report_.reset();
  ShowReport();
  emit ReportChanged();
}

void ProblemsPane::ShowChecking() {
  checking_ = true;
  report_.reset();
  ShowReport();
  emit ReportChanged();
}

void ProblemsPane::ShowModel(const std::shared_ptr<const FileModel>& model) {
  checking_ = false;
  // The report is null only when the walk threw; a report naming the file and the fault then takes
  // its place.
  if (model->report != nullptr) {
    report_ = model->report;
  } else {
    report_ =
        std::make_shared<const check::CheckReport>(FailedCheck(model->fileName.toStdString(), model->fault));
  }
  ShowReport();
  emit ReportChanged();
}

void ProblemsPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit Wanted();
}

QString ProblemsPane::CountsText() const {
  if (!report_) return {};
  if (!report_->opened) return QStringLiteral("not checked");
  const std::size_t errors = report_->Count(check::Severity::kError);
  const std::size_t warnings = report_->Count(check::Severity::kWarning);
  const std::size_t notes = report_->Count(check::Severity::kInfo);
  if (errors + warnings + notes == 0) return QStringLiteral("no problems found");
  return Counted(errors, "error", "errors") + QStringLiteral(", ") +
         Counted(warnings, "warning", "warnings") + QStringLiteral(", ") + Counted(notes, "note", "notes");
}

void ProblemsPane::ShowReport() {
  // Clearing first matters: AddFindings counts the items already listed to know where to go on, so
  // an empty list makes it start from the first finding.
  list_->clear();
  if (!report_) {
    title_->setText(IsChecking() ? QStringLiteral("Problems: checking\u2026") : QStringLiteral("Problems"));
    return;
  }
  QString title = QStringLiteral("Problems: ") + CountsText();
  // A file that could not be checked gets a title such as "Problems: not checked (a.tif could not
  // be checked: …)".
  if (!report_->opened) title += QStringLiteral(" (") + QString::fromStdString(report_->openError) + u')';
  // omitted counts findings the report holds no entry for, so they can only be mentioned in the
  // title.
  if (report_->omitted > 0) title += QStringLiteral(", %L1 more not listed").arg(report_->omitted);
  title_->setText(title);
  AddFindings(report_);
}

void ProblemsPane::AddFindings(const std::shared_ptr<const check::CheckReport>& report) {
  // A report dropped or replaced meanwhile: its findings are not shown.
  if (report != report_) return;
  // The batch starts after the items already listed; with 2,500 findings, the first turn adds
  // 0–999, the next 1000–1999 and the last 2000–2499, after which no timer is set.
  const std::size_t first = static_cast<std::size_t>(list_->topLevelItemCount());
  const std::size_t end = std::min(report->findings.size(), first + kFindingsPerTurn);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(end - first));
  for (std::size_t at = first; at < end; ++at) {
    const check::Finding& finding = report->findings[at];
    auto* item = new QTreeWidgetItem;
    // One icon per severity, made once: the style makes each anew, slowly.
    item->setIcon(0, icons_[static_cast<std::size_t>(finding.severity)]);
    item->setText(0, ToQString(check::SeverityName(finding.severity)));
    item->setText(1, QString::fromStdString(HexText(finding.address)));
    item->setText(
        2, QString::fromStdString(finding.message) + QStringLiteral(" [") + ToQString(finding.code) + u']');
    // The message is often cut off in its column: the tooltip holds it whole, with where it lies.
    const QString where =
        finding.directory.empty() ? QStringLiteral("the file") : QString::fromStdString(finding.directory);
    item->setToolTip(2,
                     item->text(2) + u'\n' + ToQString(finding.reference) + QStringLiteral("; in ") + where);
    item->setData(0, kAddressRole, QVariant::fromValue(finding.address));
    item->setData(0, kLengthRole, QVariant::fromValue(finding.length));
    items.push_back(item);
  }
  // Items are added in one call per batch rather than one call per item.
  list_->addTopLevelItems(items);
  // The rest on the event loop's next turns, so that the window answers meanwhile.
  if (end < report->findings.size()) {
    // The lambda holds the report, which keeps it alive until the next batch; because the timer is
    // bound to this pane, it does not fire once the pane is destroyed.
    QTimer::singleShot(0, this, [this, report] { AddFindings(report); });
  }
}

}  // namespace quorrin
