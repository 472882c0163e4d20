// Linked into the door archive's programs only. Linked statically, glibc's
// iconv_open loads the system's conversion modules, and with them the
// system's own shared C library, for every conversion it does not carry
// built in; libarchive asks for one to turn the UTF-16 file names of a
// 7-Zip archive into the C locale's ASCII. A program that does so works only
// where the system's glibc is the very one it was linked with. This
// iconv_open refuses every conversion, as glibc does on a system without
// the modules: libarchive then converts the names itself (ASCII kept, other
// letters as '?'), and nothing else of either program asks for one.
#include <errno.h>
#include <iconv.h>

extern "C" iconv_t iconv_open(const char* /*toCode*/, const char* /*fromCode*/) {
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's failure value
}
