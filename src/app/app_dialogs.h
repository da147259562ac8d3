#pragma once
// The program's modal dialogs and message boxes, behind one small interface:
// the program shows the platform's, and the tests answer them in place, so
// that no test waits on a modal window.

#include <QString>

class QDialog;
class QWidget;

namespace quorrin {

class AppDialogs {
 public:
  virtual ~AppDialogs() = default;

  // The file chosen in the open dialog, or an empty text when cancelled.
  virtual QString ChooseFileToOpen(QWidget* parent, const QString& filter) = 0;
  // The file chosen in the save dialog, or an empty text when cancelled.
  virtual QString ChooseFileToSave(QWidget* parent, const QString& suggestedPath, const QString& filter) = 0;
  // A modal message box with one text and an OK button; detail, when given,
  // says more below it (the path of a file, say).
  virtual void ShowMessage(QWidget* parent, const QString& text, const QString& detail = QString()) = 0;
  // The same box with details that the user may unfold (where a listing
  // stopped and why); by default shown as ShowMessage shows its detail.
  virtual void ShowMessageWithDetails(QWidget* parent, const QString& text, const QString& details) {
    ShowMessage(parent, text, details);
  }
  // A one-line text asked for in a modal dialog, or an empty text when cancelled.
  virtual QString AskText(QWidget* parent, const QString& label) = 0;
  // Shows the dialog modally and returns when it has been closed.
  virtual void RunModal(QDialog& dialog) = 0;
};

// The platform's dialogs.
class PlatformDialogs : public AppDialogs {
 public:
  QString ChooseFileToOpen(QWidget* parent, const QString& filter) override;
  QString ChooseFileToSave(QWidget* parent, const QString& suggestedPath, const QString& filter) override;
  void ShowMessage(QWidget* parent, const QString& text, const QString& detail = QString()) override;
  void ShowMessageWithDetails(QWidget* parent, const QString& text, const QString& details) override;
  QString AskText(QWidget* parent, const QString& label) override;
  void RunModal(QDialog& dialog) override;
};

}  // namespace quorrin
