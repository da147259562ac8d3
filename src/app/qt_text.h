#pragma once
// The engine's texts are UTF-8 bytes; the panes show them as QStrings.

#include <QString>
#include <string_view>

namespace quorrin {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quorrin
