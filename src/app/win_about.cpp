/*
 * A fixed-size modal About dialog: four labels are made from a constant table of name, geometry,
 * font size, weight and text, then Event_Open puts the version given to the constructor in place
 * of the table's version text.
 */
#include "app/win_about.h"

#include <QLabel>

namespace quorrin {

namespace {

// One label's placement in dialog pixels, point size, boldness and UTF-8 text; name becomes the
// object name.
struct LabelLayout {
  const char* name;
  QRect place;
  int pointSize;
  bool bold;
  const char* text;
};

constexpr int kTitlePointSize = 20;
constexpr int kTextPointSize = 12;

constexpr LabelLayout kStaticText1{"StaticText1", {20, 14, 440, 30}, kTitlePointSize, true, "Quorrin"};
constexpr LabelLayout kTxtVersion{"TxtVersion", {20, 50, 440, 20}, kTextPointSize, false, "Version 2.0.3"};
constexpr LabelLayout kStaticText4{
    "StaticText4", {20, 80, 440, 20}, kTextPointSize, false, "A program to list the tags in a TIFF file."};
constexpr LabelLayout kStaticText2{"StaticText2",
                                   {20, 160, 440, 20},
                                   kTextPointSize,
                                   false,
                                   "It only reads the files it lists and never changes them."};

// The label is centred in its rectangle and takes no mouse or keyboard selection; the parent owns
// and deletes it.
QLabel* MakeLabel(const LabelLayout& layout, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(layout.text), parent);
  label->setObjectName(QString::fromUtf8(layout.name));
  label->setGeometry(layout.place);
  QFont font = label->font();
  font.setPointSize(layout.pointSize);
  font.setBold(layout.bold);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

}  // namespace

WinAbout::WinAbout(QString shortVersion, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      shortVersion_(std::move(shortVersion)),
      staticText1_(MakeLabel(kStaticText1, this)),
      txtVersion_(MakeLabel(kTxtVersion, this)),
      staticText4_(MakeLabel(kStaticText4, this)),
      staticText2_(MakeLabel(kStaticText2, this)) {
  setWindowTitle(QStringLiteral("About Quorrin"));
  setModal(true);
  setFixedSize(kSize);
  // Runs after every label exists, since it writes into txtVersion_.
  Event_Open();
}

void WinAbout::Event_Open() { txtVersion_->setText(shortVersion_); }

}  // namespace quorrin
