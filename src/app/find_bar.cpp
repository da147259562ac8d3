#include "app/find_bar.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <optional>
#include <string_view>

#include "app/list_view.h"
#include "app/listing_model.h"

namespace quorrin {

FindBar::FindBar(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection) {
  setObjectName(QStringLiteral("FindBar"));
  constexpr int kPadding = ListView::kRowPadding;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding / 2);
  auto* label = new QLabel(QStringLiteral("Find:"), this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("FindEdit"));
  edit_->setClearButtonEnabled(true);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FindStatus"));
  auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setFocusPolicy(Qt::NoFocus);
  label->setBuddy(edit_);
  row->addWidget(label);
  row->addWidget(edit_, 1);
  row->addWidget(status_);
  row->addWidget(closeButton);
  hide();

  // Typing searches from the current row on; Enter finds the next match.
  connect(edit_, &QLineEdit::textEdited, this, [this] { FindNext(true, true); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
  connect(closeButton, &QPushButton::clicked, this, &FindBar::Close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &FindBar::Close);
}

void FindBar::Open() {
  show();
  edit_->setFocus();
  edit_->selectAll();
}

void FindBar::Close() {
  hide();
  emit Closed();
}

void FindBar::FindNext(bool forward, bool includeCurrent) {
  if (!isVisible()) show();
  const QByteArray needle = edit_->text().toUtf8();
  const auto rows = static_cast<std::size_t>(model_.rowCount());
  if (needle.isEmpty() || rows == 0) {
    status_->clear();
    return;
  }
  const QModelIndex currentIndex = selection_.currentIndex();
  std::size_t from = 0;
  if (!currentIndex.isValid()) {
    from = forward ? 0 : rows - 1;
  } else {
    const auto current = static_cast<std::size_t>(currentIndex.row());
    if (includeCurrent) {
      from = current;
    } else if (forward) {
      from = current + 1 == rows ? 0 : current + 1;
    } else {
      from = current == 0 ? rows - 1 : current - 1;
    }
  }
  const std::optional<std::size_t> found = model_.Find(
      std::string_view(needle.constData(), static_cast<std::size_t>(needle.size())), from, forward);
  if (!found) {
    status_->setText(QStringLiteral("No match"));
    return;
  }
  status_->clear();
  emit RowFound(*found);
}

}  // namespace quorrin
