#pragma once
// WinAbout: the modal dialog that names the program and its version.

#include <QDialog>
#include <QString>

class QLabel;

namespace quorrin {

class WinAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kSize{480, 200};

  // shortVersion is the application's, shown by Event_Open.
  explicit WinAbout(QString shortVersion, QWidget* parent = nullptr);

  // Runs once as the window opens: the version label shows the short version.
  void Event_Open();

  QLabel* StaticText1() const { return staticText1_; }
  QLabel* TxtVersion() const { return txtVersion_; }
  QLabel* StaticText4() const { return staticText4_; }
  QLabel* StaticText2() const { return staticText2_; }

 private:
  QString shortVersion_;
  QLabel* staticText1_;
  QLabel* txtVersion_;
  QLabel* staticText4_;
  QLabel* staticText2_;
};

}  // namespace quorrin
