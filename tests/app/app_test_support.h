#pragma once
// What the window tests share: dialogs answered in place, and test files
// written from the TIFF builder into a temporary folder.

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_dialogs.h"
#include "app/layout_settings.h"
#include "app/win_list.h"
#include "support/tiff_builder.h"

namespace quorrin::testing {

// The tests' settings (File > Open Recent) go to a folder of their own that
// goes with them, never to the user's.
inline const bool kPrivateSettings = [] {
  static QTemporaryDir folder;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
  return folder.isValid();
}();

// Each test starts with the default layout, whatever the tests before it
// left in the settings.
inline void ForgetStoredLayout() {
  QSettings settings;
  ForgetLayout(settings);
}

// Answers the program's dialogs from lists and records what was shown.
class FakeDialogs : public AppDialogs {
 public:
  struct Message {
    QPointer<QWidget> parent;
    QString text;
    QString detail;
    int rowsShown = -1;  // rows of the parent listing window when the message showed
  };
  struct Modal {
    QString title;
    QSize size;
    QSize minimumSize;
    QSize maximumSize;
    bool modal = false;
    QStringList labels;  // "name=text", in the order the dialog holds them
  };
  struct SaveRequest {
    QString suggestedPath;
    QString filter;
  };

  QStringList openAnswers;  // each open dialog takes the first; none left: cancelled
  QStringList saveAnswers;  // the same for the save dialog
  QStringList textAnswers;  // the same for a text asked for
  QStringList textLabels;
  int openDialogs = 0;
  QString openFilter;
  std::vector<SaveRequest> saveRequests;
  std::vector<Message> messages;
  std::vector<Modal> modals;
  std::function<void(QDialog&)> inspectModal;  // runs while a modal dialog is up
  std::function<void()> duringFileDialog;      // runs while a file dialog would be up

  QString ChooseFileToOpen(QWidget*, const QString& filter) override {
    ++openDialogs;
    openFilter = filter;
    if (duringFileDialog) duringFileDialog();
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
  }
  QString ChooseFileToSave(QWidget*, const QString& suggestedPath, const QString& filter) override {
    saveRequests.push_back({suggestedPath, filter});
    if (duringFileDialog) duringFileDialog();
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
  }
  void ShowMessage(QWidget* parent, const QString& text, const QString& detail = QString()) override {
    auto* window = qobject_cast<WinList*>(parent);
    messages.push_back({parent, text, detail, window != nullptr ? window->Model().rowCount() : -1});
  }
  QString AskText(QWidget*, const QString& label) override {
    textLabels << label;
    return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
  }
  void RunModal(QDialog& dialog) override {
    Modal modal{dialog.windowTitle(), dialog.size(),    dialog.minimumSize(),
                dialog.maximumSize(), dialog.isModal(), {}};
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      modal.labels << label->objectName() + u'=' + label->text();
    }
    modals.push_back(modal);
    if (inspectModal) inspectModal(dialog);
  }

  QStringList MessageTexts() const {
    QStringList texts;
    for (const Message& message : messages) texts << message.text;
    return texts;
  }
};

// Writes bytes to name inside dir and returns the full path.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& name,
                             const std::vector<std::uint8_t>& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write test file %s", qPrintable(path));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path;
}

// A window the test owns: closing it does not delete it.
inline std::unique_ptr<WinList> KeptWindow(AppDialogs& dialogs) {
  auto window = std::make_unique<WinList>(dialogs);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  return window;
}

// A shown window that has listed the file at path.
inline std::unique_ptr<WinList> ShownListing(AppDialogs& dialogs, const QString& path) {
  auto window = KeptWindow(dialogs);
  window->SetListFile(path);
  window->show();
  window->ListTIFF();
  return window;
}

inline QByteArray ReadTestFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small well-formed TIFF: one directory of three entries in order.
inline std::vector<std::uint8_t> SmallTiff() {
  TiffBuilder tiff;
  tiff.AddIfd({tiff.Short(256, {10}), tiff.Short(257, {20}), tiff.Short(259, {1})});
  return tiff.Bytes();
}

}  // namespace quorrin::testing
