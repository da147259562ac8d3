#pragma once
// The catalogue of the check's codes: for each, the severity it usually has,
// a name and descriptions for people and for code-scanning tools, what to do
// about it and the document it refers to. quorrin-check --explain prints a
// row; its SARIF log lists them all as its rules.

#include <cstddef>
#include <span>
#include <string_view>

#include "check/check.h"

namespace quorrin::check {

struct CodeInfo {
  std::string_view code;      // "ifd-loop"
  Severity severity;          // the usual severity (a rule may give another, as fullDescription says)
  std::string_view name;      // "DirectoryLoop": a name for the rule, in one word
  std::string_view summary;   // one sentence: what the code means
  std::string_view details;   // what triggers it, whole
  std::string_view help;      // what to do about it
  std::string_view reference; // the document the code refers to
};

// Every code, in the order of the catalogue.
std::span<const CodeInfo> Codes();
// The row of code, or nullptr.
const CodeInfo* FindCode(std::string_view code);
// The position of code in Codes(), or Codes().size() when it has none.
std::size_t CodeIndex(std::string_view code);

}  // namespace quorrin::check
