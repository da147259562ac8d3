// The file stream's platform part on Windows.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#include <string>
#include <string_view>

#include "listing/read_file.h"

namespace quorrin {
namespace {

// The name as Windows takes it; empty when path is not valid UTF-8.
std::wstring WideName(const std::string& path) {
  if (path.empty() || path.size() > INT_MAX) return {};
  const int size = static_cast<int>(path.size());
  const int wideSize = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (wideSize <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), wideSize);
  return wide;
}

bool IsDirectory(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The reason an open failed, in the words the lister uses on Linux where
// there are such words, and else in Windows' own, without its final period.
std::string OpenError(DWORD code, const std::wstring& name) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      // A folder cannot be opened as a file: Windows says access is denied.
      return IsDirectory(name) ? "Is a directory" : "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Permission denied";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring_view wide = length > 0 ? std::wstring_view(text, length) : std::wstring_view();
  while (!wide.empty() &&
         (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.')) {
    wide.remove_suffix(1);
  }
  std::string reason;
  if (!wide.empty()) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    reason.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), reason.data(), size,
                          nullptr, nullptr);
  }
  if (text != nullptr) ::LocalFree(text);
  return reason.empty() ? "error " + std::to_string(code) : reason;
}

}  // namespace

std::unique_ptr<ReadFile> ReadFile::Open(const std::string& path, std::string& error, std::uint64_t maxInMemory) {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring name;
  if (path == "-") {
    // A handle of our own, which closing the stream may close.
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, ::GetStdHandle(STD_INPUT_HANDLE), process, &file, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      error = OpenError(::GetLastError(), name);
      return nullptr;
    }
  } else {
    name = WideName(path);
    if (name.empty()) {
      error = "No such file or directory";
      return nullptr;
    }
    // Shared for reading, writing and deletion: a listing must never lock a
    // file that another program is writing, moving or deleting.
    file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = OpenError(::GetLastError(), name);
      return nullptr;
    }
  }
  // Consoles, pipes and devices ("CON", "NUL", "\\.\pipe\...") are read whole.
  if (::GetFileType(file) != FILE_TYPE_DISK) return ReadWhole(reinterpret_cast<NativeFile>(file), maxInMemory, error);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    error = OpenError(::GetLastError(), name);
    ::CloseHandle(file);
    return nullptr;
  }
  return std::unique_ptr<ReadFile>(
      new ReadFile(reinterpret_cast<NativeFile>(file), static_cast<std::uint64_t>(size.QuadPart)));
}

std::int64_t ReadFile::ReadSome(NativeFile file, std::uint8_t* out, std::size_t size, std::string& error) {
  const DWORD want = static_cast<DWORD>(size > MAXDWORD ? MAXDWORD : size);
  DWORD got = 0;
  if (::ReadFile(reinterpret_cast<HANDLE>(file), out, want, &got, nullptr)) return got;
  const DWORD code = ::GetLastError();
  // The writer of a pipe has closed it: its end.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  error = OpenError(code, std::wstring());
  return -1;
}

std::size_t ReadFile::ReadAt(NativeFile file, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const std::uint64_t at = offset + filled;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(size - filled > MAXDWORD ? MAXDWORD : size - filled);
    DWORD got = 0;
    // ::ReadFile, Windows' function, not this class.
    if (!::ReadFile(reinterpret_cast<HANDLE>(file), out + filled, want, &got, &where) || got == 0) break;
    filled += got;
  }
  return filled;
}

void ReadFile::CloseFile(NativeFile file) { ::CloseHandle(reinterpret_cast<HANDLE>(file)); }

}  // namespace quorrin

#endif  // _WIN32
