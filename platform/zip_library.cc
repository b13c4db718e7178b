// libzip, loaded when the program first touches an archive. libzip brings
// the encryption and bzip2 libraries with it; a door call that never builds
// a listing would otherwise pay for loading all three before its first byte
// reaches the caller. The functions the programs use are defined here under
// libzip's own names and passed on to the library's.
#include <dlfcn.h>
#include <zip.h>

#include <cstdarg>
#include <string>

#include "platform/error.h"
#include "platform/zip_archive.h"

#ifndef ZARK_LIBZIP_SONAME
#define ZARK_LIBZIP_SONAME "libzip.so.4"
#endif

namespace {

void* Library() {
  static void* handle = [] {
    void* h = dlopen(ZARK_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) RaiseError(err::kDeviceUnavailable, 0, ZARK_LIBZIP_SONAME);
    return h;
  }();
  return handle;
}

}  // namespace

void LoadZipLibrary() noexcept {
  try {
    (void)Library();
  } catch (...) {
    // Told where an archive is first used, from there.
  }
}

namespace {

template <typename Function>
Function Resolve(const char* name) {
  void* symbol = dlsym(Library(), name);
  if (symbol == nullptr) RaiseError(err::kDeviceUnavailable, 0, std::string(ZARK_LIBZIP_SONAME ": ") + name);
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

#define ZARK_FORWARD(ret, name, params, args)                                  \
  extern "C" ret name params {                                                 \
    static const auto real = Resolve<decltype(&name)>(#name);                  \
    return real args;                                                          \
  }

ZARK_FORWARD(int, zip_close, (zip_t* a), (a))
ZARK_FORWARD(int, zip_compression_method_supported, (zip_int32_t a, int b), (a, b))
ZARK_FORWARD(void, zip_discard, (zip_t* a), (a))
ZARK_FORWARD(int, zip_error_code_system, (const zip_error_t* a), (a))
ZARK_FORWARD(int, zip_error_code_zip, (const zip_error_t* a), (a))
ZARK_FORWARD(void, zip_error_fini, (zip_error_t* a), (a))
ZARK_FORWARD(void, zip_error_init, (zip_error_t* a), (a))
ZARK_FORWARD(void, zip_error_init_with_code, (zip_error_t* a, int b), (a, b))
ZARK_FORWARD(void, zip_error_set, (zip_error_t* a, int b, int c), (a, b, c))
ZARK_FORWARD(const char*, zip_error_strerror, (zip_error_t* a), (a))
ZARK_FORWARD(int, zip_error_system_type, (const zip_error_t* a), (a))
ZARK_FORWARD(zip_int64_t, zip_error_to_data, (const zip_error_t* a, void* b, zip_uint64_t c), (a, b, c))
ZARK_FORWARD(int, zip_fclose, (zip_file_t* a), (a))
ZARK_FORWARD(zip_int64_t, zip_file_add, (zip_t* a, const char* b, zip_source_t* c, zip_flags_t d),
             (a, b, c, d))
ZARK_FORWARD(zip_error_t*, zip_file_get_error, (zip_file_t* a), (a))
ZARK_FORWARD(int, zip_file_rename, (zip_t* a, zip_uint64_t b, const char* c, zip_flags_t d), (a, b, c, d))
ZARK_FORWARD(int, zip_file_replace, (zip_t* a, zip_uint64_t b, zip_source_t* c, zip_flags_t d),
             (a, b, c, d))
ZARK_FORWARD(int, zip_file_set_dostime, (zip_t* a, zip_uint64_t b, zip_uint16_t c, zip_uint16_t d, zip_flags_t e),
             (a, b, c, d, e))
ZARK_FORWARD(int, zip_file_set_external_attributes,
             (zip_t* a, zip_uint64_t b, zip_flags_t c, zip_uint8_t d, zip_uint32_t e), (a, b, c, d, e))
ZARK_FORWARD(zip_file_t*, zip_fopen_index, (zip_t* a, zip_uint64_t b, zip_flags_t c), (a, b, c))
ZARK_FORWARD(zip_int64_t, zip_fread, (zip_file_t* a, void* b, zip_uint64_t c), (a, b, c))
ZARK_FORWARD(zip_error_t*, zip_get_error, (zip_t* a), (a))
ZARK_FORWARD(zip_int64_t, zip_get_num_entries, (zip_t* a, zip_flags_t b), (a, b))
ZARK_FORWARD(zip_int64_t, zip_name_locate, (zip_t* a, const char* b, zip_flags_t c), (a, b, c))
ZARK_FORWARD(zip_t*, zip_open, (const char* a, int b, int* c), (a, b, c))
ZARK_FORWARD(zip_t*, zip_open_from_source, (zip_source_t * a, int b, zip_error_t* c), (a, b, c))
ZARK_FORWARD(int, zip_set_file_compression, (zip_t* a, zip_uint64_t b, zip_int32_t c, zip_uint32_t d),
             (a, b, c, d))
ZARK_FORWARD(zip_source_t*, zip_source_buffer, (zip_t* a, const void* b, zip_uint64_t c, int d), (a, b, c, d))
ZARK_FORWARD(void, zip_source_free, (zip_source_t* a), (a))
ZARK_FORWARD(zip_source_t*, zip_source_function_create, (zip_source_callback a, void* b, zip_error_t* c),
             (a, b, c))
ZARK_FORWARD(int, zip_stat_index, (zip_t* a, zip_uint64_t b, zip_flags_t c, zip_stat_t* d), (a, b, c, d))
ZARK_FORWARD(void, zip_stat_init, (zip_stat_t* a), (a))

// Variadic, so it cannot be passed on: the bitmap of the commands listed
// before the closing -1, as libzip builds it.
extern "C" zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...) {
  zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(first);
  va_list ap;
  va_start(ap, first);
  for (;;) {
    int command = va_arg(ap, int);
    if (command < 0) break;
    bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
  }
  va_end(ap);
  return bitmap;
}
