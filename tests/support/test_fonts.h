// Where the tests find the system's DejaVu fonts (Debian's fonts-dejavu-core,
// which scripts/setup.sh installs).
#pragma once

#include <string>

#ifndef VDRA_DEJAVU_DIR
#define VDRA_DEJAVU_DIR ""
#endif

namespace testfonts {

inline std::string DejaVu(const char* file) { return std::string(VDRA_DEJAVU_DIR) + "/" + file; }

inline std::string DejaVuSans() { return DejaVu("DejaVuSans.ttf"); }
inline std::string DejaVuSansMono() { return DejaVu("DejaVuSansMono.ttf"); }

}  // namespace testfonts
