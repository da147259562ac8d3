#include "app/app_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace quorrin {

QString PlatformDialogs::ChooseFileToOpen(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString PlatformDialogs::ChooseFileToSave(QWidget* parent, const QString& suggestedPath,
                                          const QString& filter) {
  return QFileDialog::getSaveFileName(parent, QString(), suggestedPath, filter);
}

void PlatformDialogs::ShowMessage(QWidget* parent, const QString& text, const QString& detail) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok, parent);
  box.setInformativeText(detail);
  box.exec();
}

QString PlatformDialogs::AskText(QWidget* parent, const QString& label) {
  return QInputDialog::getText(parent, QApplication::applicationName(), label);
}

void PlatformDialogs::RunModal(QDialog& dialog) { dialog.exec(); }

}  // namespace quorrin
