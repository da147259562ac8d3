/*
 * Shows the store's directories as a tree nested by their slash-separated paths, each with its
 * entry count and offset, and keeps it in step with the list. Rebuild makes one node per directory
 * id in nodes_, MarkProblems gives each node the icon of its worst finding and a count in its
 * tooltip, and MarkCurrentDirectory selects the node of the list's current row. Each does nothing
 * while the pane is hidden, so showEvent rebuilds, and a model reset empties the tree and nodes_
 * together so no stale item pointers stay.
 */
#include "app/structure_pane.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/listing_model.h"
#include "app/problems_pane.h"
#include "app/qt_text.h"
#include "check/check.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// Item data in column 0: the row that starts at the directory's offset (absent when none does),
// and the directory's full path, by which findings are matched.
constexpr int kRowRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

StructurePane::StructurePane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent)
    : QTreeWidget(parent), model_(model), selection_(selection) {
  setObjectName(QStringLiteral("StructurePane"));
  setColumnCount(3);
  setHeaderLabels({QStringLiteral("Directory"), QStringLiteral("Entries"), QStringLiteral("Offset")});
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  hide();

  // A chosen node asks for its row; while MarkCurrentDirectory sets the item itself, marking_
  // keeps that request from going back to the list.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (marking_ || item == nullptr) return;
    const QVariant row = item->data(0, kRowRole);
    if (row.isValid()) emit RowRequested(row.value<std::size_t>());
  });
  connect(&selection_, &QItemSelectionModel::currentRowChanged, this, &StructurePane::MarkCurrentDirectory);
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    clear();
    nodes_.clear();
  });
}

void StructurePane::showEvent(QShowEvent* event) {
  QTreeWidget::showEvent(event);
  Rebuild();
}

void StructurePane::Rebuild() {
  if (!isVisible()) return;  // built only to be shown
  clear();
  nodes_.clear();
  const RowStore& store = model_.Store();
  // A directory's parent is the directory whose path is its path less the last part.
  QHash<QString, QTreeWidgetItem*> byPath;
  for (std::size_t id = 0; id < store.DirectoryCount(); ++id) {
    const DirectoryFacts* directory = store.Directory(static_cast<std::uint32_t>(id));
    if (directory == nullptr) continue;
    const QString path = QString::fromStdString(directory->path);
    const qsizetype slash = path.lastIndexOf(u'/');
    // A parent is found only when its directory came at an earlier id; otherwise the node goes at
    // the top level. For "IFD0/SubIFD0/Exif" the parent is looked up as "IFD0/SubIFD0" and the
    // node reads "Exif".
    QTreeWidgetItem* parent = slash < 0 ? nullptr : byPath.value(path.left(slash));
    auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, slash < 0 ? path : path.mid(slash + 1));
    node->setToolTip(0, path);
    node->setData(0, kPathRole, path);
    node->setText(2, QString::fromStdString(HexText(directory->offset)));
    if (const std::optional<std::size_t> row = store.RowStartingAt(directory->offset)) {
      const RowFacts facts = store.Facts(*row);
      // The count row keeps its count only as its Value text.
      if (facts.kind == RowKind::kEntryCount) {
        const std::string_view count = store.Cell(*row, kValue);
        node->setText(1, ToQString(count));
      }
      node->setData(0, kRowRole, QVariant::fromValue(*row));
    }
    node->setTextAlignment(1, Qt::AlignRight);
    byPath.insert(path, node);
    // Ids of null directories are skipped, so nodes_ grows to the largest id seen and holds
    // nullptr in the gaps.
    if (nodes_.size() <= id) nodes_.resize(id + 1, nullptr);
    nodes_[id] = node;
  }
  expandAll();
  MarkProblems();
  MarkCurrentDirectory();
}

void StructurePane::SetFindings(const check::CheckReport* report) {
  findings_ = report;
  MarkProblems();
}

void StructurePane::MarkProblems() {
  if (!isVisible()) return;  // Rebuild marks them when the pane is shown
  // By path: how many findings, and the worst of them.
  struct Marks {
    int count = 0;
    check::Severity worst = check::Severity::kInfo;
  };
  QHash<QString, Marks> byPath;
  if (findings_ != nullptr) {
    for (const check::Finding& finding : findings_->findings) {
      if (finding.directory.empty()) continue;
      Marks& marks = byPath[QString::fromStdString(finding.directory)];
      ++marks.count;
      // The lower severity value is kept as the worse one, starting from kInfo.
      if (finding.severity < marks.worst) marks.worst = finding.severity;
    }
  }
  for (QTreeWidgetItem* node : nodes_) {
    if (node == nullptr) continue;
    const QString path = node->data(0, kPathRole).toString();
    const auto found = byPath.constFind(path);
    // Without findings the icon is cleared and the tooltip goes back to the bare path, so marks
    // from an earlier report do not linger.
    if (found == byPath.constEnd()) {
      node->setIcon(0, QIcon());
      node->setToolTip(0, path);
      continue;
    }
    node->setIcon(0, SeverityIcon(found->worst));
    node->setToolTip(0, path + (found->count == 1 ? QStringLiteral("\n1 problem")
                                                  : QStringLiteral("\n%L1 problems").arg(found->count)));
  }
}

void StructurePane::MarkCurrentDirectory() {
  if (!isVisible()) return;
  const QModelIndex current = selection_.currentIndex();
  if (!current.isValid()) return;
  const RowFacts facts = model_.Store().Facts(static_cast<std::size_t>(current.row()));
  // A row whose directory has no node, as before the tree is built, leaves the current item as it
  // is.
  if (facts.directory >= nodes_.size() || nodes_[facts.directory] == nullptr) return;
  marking_ = true;
  setCurrentItem(nodes_[facts.directory]);
  scrollToItem(nodes_[facts.directory]);
  marking_ = false;
}

}  // namespace quorrin
