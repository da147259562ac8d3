#pragma once
// The engine's texts are UTF-8 bytes; the panes show them as QStrings. File
// names cross between the two through one pair of functions, so that every
// pane opens, lists, maps and checks a file by the same name.

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace quorrin {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A file name as the engine opens it: the system's own bytes where names are
// bytes, UTF-8 on Windows, where the file stream opens it by its UTF-16 name.
inline std::string ToEnginePath(const QString& path) {
#ifdef Q_OS_WIN
  return path.toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

// A name the engine gives back (a title), as ToEnginePath made it.
inline QString FromEnginePath(std::string_view path) {
#ifdef Q_OS_WIN
  return ToQString(path);
#else
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
#endif
}

}  // namespace quorrin
