/*
 * Gives a fuzz target a private folder on disk and a way to stop with a readable report. The file
 * helpers build their paths on ScratchFolder, so whichever runs first creates the folder, and it
 * is removed at normal exit. A failed check goes through BrokenInvariant, which prints and aborts.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder needs it.
  static const std::string* dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "zark-fuzz-XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    // mkdtemp fills in the X's in place, so it needs a writable, NUL-terminated buffer.
    name.push_back('\0');
    if (!mkdtemp(name.data())) std::abort();
    auto* made = new std::string(name.data());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(ScratchFolder(), ignored);
    });
    return made;
  }();
  return *dir;
}

// Empties the folder but keeps it, since its path is made only once per process.
void ClearScratch() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(ScratchFolder(), ignored))
    fs::remove_all(entry.path(), ignored);
}

std::string ScratchFile(const std::string& name) { return ScratchFolder() + "/" + name; }

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(ScratchFile(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadScratchFile(const std::string& name) {
  std::ifstream in(ScratchFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Subfolders are listed too. Sorting makes two listings comparable, as the iteration order is
// unspecified.
std::string ScratchListing() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(ScratchFolder(), ignored))
    names.push_back(fs::relative(entry.path(), ScratchFolder()).string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& n : names) text += n + "\n";
  return text;
}

// The backslash is escaped as well, so a literal \x0A in the input cannot be mistaken for a
// newline.
std::string Visible(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void BrokenInvariant(const char* invariant, const std::string& detail) {
  std::fprintf(stderr, "\nINVARIANT BROKEN: %s\n%s\n", invariant, detail.c_str());
  // abort need not flush streams, so the report is pushed out first.
  std::fflush(stderr);
  std::abort();
}
