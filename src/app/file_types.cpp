#include "app/file_types.h"

#include <QStringList>

#include "app/qt_text.h"

namespace quorrin {

namespace {

// "*.jfx *.JFX *.tif *.TIF ..." for the extensions of the given types.
QString Patterns(std::initializer_list<std::string_view> extensionLists) {
  QStringList patterns;
  for (const std::string_view list : extensionLists) {
    const QString extensions = ToQString(list);
    for (const QString& extension : extensions.split(u';', Qt::SkipEmptyParts)) {
      patterns << u'*' + extension.toLower() << u'*' + extension.toUpper();
    }
  }
  return patterns.join(u' ');
}

QString Entry(std::string_view description, const QString& patterns) {
  return ToQString(description) + QStringLiteral(" (") + patterns + u')';
}

const QString kAllFiles = QStringLiteral("All files (*)");

// BigTIFF and camera raw files are TIFF inside, under endings of their own.
constexpr std::string_view kTiffBasedExtensions =
    ".btf;.tf8;.nef;.cr2;.arw;.orf;.rw2;.pef;.srw;.3fr;.iiq;.erf;.mef;.mos;.dcr;.kdc;.sr2";

}  // namespace

QString OpenDialogFilter() {
  const FileType& tiff = FileTypes1.ImageTiff;
  const FileType& dng = FileTypes1.ImageDng;
  return QStringList{
      Entry("TIFF and DNG images", Patterns({tiff.extensions, dng.extensions})),
      Entry(tiff.description, Patterns({tiff.extensions})),
      Entry(dng.description, Patterns({dng.extensions})),
      Entry("TIFF-based files", Patterns({tiff.extensions, dng.extensions, kTiffBasedExtensions})), kAllFiles}
      .join(u";;");
}

QString SaveDialogFilter() {
  // The text type lists no extension of its own; a saved listing is offered as ".txt".
  return QStringList{Entry(FileTypes1.ApplicationText.description, QStringLiteral("*.txt")), kAllFiles}.join(
      u";;");
}

}  // namespace quorrin
