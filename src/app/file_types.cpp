#include "app/file_types.h"

#include <QStringList>

namespace quorrin {

namespace {

// "*.jfx *.JFX *.tif *.TIF ..." for the extensions of the given types.
QString Patterns(std::initializer_list<const FileType*> types) {
  QStringList patterns;
  for (const FileType* type : types) {
    const QString extensions =
        QString::fromUtf8(type->extensions.data(), static_cast<qsizetype>(type->extensions.size()));
    for (const QString& extension : extensions.split(u';', Qt::SkipEmptyParts)) {
      patterns << u'*' + extension.toLower() << u'*' + extension.toUpper();
    }
  }
  return patterns.join(u' ');
}

QString Entry(std::string_view description, const QString& patterns) {
  return QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size())) +
         QStringLiteral(" (") + patterns + u')';
}

const QString kAllFiles = QStringLiteral("All files (*)");

}  // namespace

QString OpenDialogFilter() {
  const FileType& tiff = FileTypes1.ImageTiff;
  const FileType& dng = FileTypes1.ImageDng;
  return QStringList{Entry("TIFF and DNG images", Patterns({&tiff, &dng})),
                     Entry(tiff.description, Patterns({&tiff})), Entry(dng.description, Patterns({&dng})),
                     kAllFiles}
      .join(u";;");
}

QString SaveDialogFilter() {
  // The text type lists no extension of its own; a saved listing is offered as ".txt".
  return QStringList{Entry(FileTypes1.ApplicationText.description, QStringLiteral("*.txt")), kAllFiles}.join(
      u";;");
}

}  // namespace quorrin
