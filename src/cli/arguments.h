#pragma once
// The command-line programs' arguments as the engine opens files by them:
// UTF-8 names on every platform, and on Windows, where the shell passes
// "*.dng" as it is, wildcards in file arguments expanded by the program.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

namespace quorrin::cli {

#ifdef _WIN32
inline std::string Utf8Of(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
  if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

// True when name matches pattern, where "*" stands for any run of
// characters and "?" for one, letters compared without regard to case, as
// Windows names them.
inline bool MatchesWildcard(std::wstring_view pattern, std::wstring_view name) {
  const auto same = [](wchar_t a, wchar_t b) {
    return a == b || ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
  };
  // The greedy walk with one step back to the last "*": linear for one star,
  // never exponential.
  std::size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The files a file argument names: itself, or, where its last element holds
// "*" or "?", the files that match it in name order (the argument itself
// where none does, so that its error says what was asked for). The pattern
// is matched against each file's long name only, as a Linux shell matches:
// Windows' own search also matches the short 8.3 names, so that "*.tif"
// would find "photo.tiff" through "PHOTO~1.TIF".
inline std::vector<std::string> ExpandWildcard(const wchar_t* argument) {
  const std::wstring text = argument;
  const std::size_t slash = text.find_last_of(L"\\/:");
  const std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
  if (name.find_first_of(L"*?") == std::wstring::npos) return {Utf8Of(argument)};
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
  std::vector<std::string> matches;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring match = found.cFileName;
      if (match == L"." || match == L"..") continue;
      // A pattern that names files does not name the folders it matches.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      if (!MatchesWildcard(name, match)) continue;
      matches.push_back(Utf8Of((folder + match).c_str()));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  if (matches.empty()) return {Utf8Of(argument)};
  std::sort(matches.begin(), matches.end());
  return matches;
}

// main's argv holds the names in the ANSI code page, which cannot spell every
// file name: take the wide command line instead, as UTF-8, the text the
// engine opens files by, with the wildcards of arguments that are not
// options expanded. Standard output stays in text mode, so that lines end in
// CR LF, as saved listings do on Windows.
inline void UseUnicodeArguments(int& argc, char**& argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  bool optionsEnded = false;
  for (int i = 0; i < count; ++i) {
    const std::wstring argument = wide[i];
    const bool option = !optionsEnded && !argument.empty() && argument[0] == L'-';
    if (argument == L"--") optionsEnded = true;
    if (i == 0 || option) {
      arguments.push_back(Utf8Of(wide[i]));
    } else {
      for (std::string& file : ExpandWildcard(wide[i])) arguments.push_back(std::move(file));
    }
  }
  ::LocalFree(wide);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = pointers.data();
  ::SetConsoleOutputCP(CP_UTF8);  // a console shows the UTF-8 as text
}
#else
inline void UseUnicodeArguments(int&, char**&) {}  // names are bytes, passed on as they are
#endif

}  // namespace quorrin::cli
