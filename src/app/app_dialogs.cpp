/*
 * Implements the platform side of the dialog interface. Each method builds a Qt dialog on the
 * stack, sets it up and runs it through ExecWithFocus, which gives the window focus once exec() is
 * running. The file choosers and AskText turn a cancelled dialog into an empty QString. Both
 * message boxes use a warning icon and the application's name as their title.
 */
#include "app/app_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

namespace quorrin {

namespace {

// Runs dialog modally with the keyboard focus: without a window manager
// nobody gives it to a window that opens, and Escape or Enter would go nowhere.
int ExecWithFocus(QDialog& dialog) {
  // The zero-delay timer fires inside exec()'s own event loop, once the dialog is shown.
  // Activating it before exec() would act on a hidden window. Because the dialog is the context
  // object, the call is dropped if the dialog goes first.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.raise();
    dialog.activateWindow();
  });
  return dialog.exec();
}

QString ChosenFile(QFileDialog& dialog) {
  // value(0) gives an empty QString when nothing was selected.
  return ExecWithFocus(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace

QString PlatformDialogs::ChooseFileToOpen(QWidget* parent, const QString& filter) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  return ChosenFile(dialog);
}

QString PlatformDialogs::ChooseFileToSave(QWidget* parent, const QString& suggestedPath,
                                          const QString& filter) {
  QFileDialog dialog(parent, QString(), suggestedPath, filter);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  return ChosenFile(dialog);
}

void PlatformDialogs::ShowMessage(QWidget* parent, const QString& text, const QString& detail) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok, parent);
  // Informative text is always visible below the main text, unlike the folded details in
  // ShowMessageWithDetails.
  box.setInformativeText(detail);
  ExecWithFocus(box);
}

void PlatformDialogs::ShowMessageWithDetails(QWidget* parent, const QString& text, const QString& details) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok, parent);
  box.setDetailedText(details);
  ExecWithFocus(box);
}

QString PlatformDialogs::AskText(QWidget* parent, const QString& label) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(QApplication::applicationName());
  dialog.setLabelText(label);
  dialog.setInputMode(QInputDialog::TextInput);
  // An accepted empty entry returns the same empty text as a cancel, so callers cannot tell the
  // two apart.
  return ExecWithFocus(dialog) == QDialog::Accepted ? dialog.textValue() : QString();
}

void PlatformDialogs::RunModal(QDialog& dialog) { ExecWithFocus(dialog); }

}  // namespace quorrin
