// Preloaded into zarkpost by tests to stand in for file systems and crashes
// that a test cannot make for real:
//   ZARK_LINK_ERRNO=EPERM|EXDEV|EMLINK|ENOTSUP  link() and linkat() fail so,
//     as on vfat, exfat or a CIFS share;
//   ZARK_KILL_AFTER_MESSAGE=N  the process is killed (SIGKILL) right after
//     the N-th *.msg file it puts in place (by rename or link), before it
//     can record that it did.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

int LinkErrno() {
  const char* v = std::getenv("ZARK_LINK_ERRNO");
  if (v == nullptr || *v == '\0') return 0;
  if (std::strcmp(v, "EPERM") == 0) return EPERM;
  if (std::strcmp(v, "EXDEV") == 0) return EXDEV;
  if (std::strcmp(v, "EMLINK") == 0) return EMLINK;
  if (std::strcmp(v, "ENOTSUP") == 0) return ENOTSUP;
  return EPERM;
}

bool IsMessage(const char* path) {
  const std::size_t n = std::strlen(path);
  return n > 4 && std::strcmp(path + n - 4, ".msg") == 0;
}

int placed = 0;

// Counts a *.msg put in place and dies at the one asked for.
void Placed(const char* path) {
  if (!IsMessage(path)) return;
  const char* v = std::getenv("ZARK_KILL_AFTER_MESSAGE");
  if (v == nullptr || *v == '\0') return;
  if (++placed == std::atoi(v)) ::kill(::getpid(), SIGKILL);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int link(const char* from, const char* to) {
  if (int e = LinkErrno()) {
    errno = e;
    return -1;
  }
  static auto real = Next<int (*)(const char*, const char*)>("link");
  const int r = real(from, to);
  if (r == 0) Placed(to);
  return r;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (int e = LinkErrno()) {
    errno = e;
    return -1;
  }
  static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int r = real(fromDir, from, toDir, to, flags);
  if (r == 0) Placed(to);
  return r;
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  const int r = real(from, to);
  if (r == 0) Placed(to);
  return r;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  const int r = real(fromDir, from, toDir, to, flags);
  if (r == 0) Placed(to);
  return r;
}

}  // extern "C"
