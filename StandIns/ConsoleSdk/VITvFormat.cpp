#include <cctype>
#include <string>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/VI.h"

extern "C" {

uint32_t VIGetTvFormat(void) {
    std::string value = Host::Setting("TV_FORMAT", "NTSC");
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (value == "PAL") return VI_PAL;
    if (value == "MPAL") return VI_MPAL;
    if (value == "EURGB60") return VI_EURGB60;
    return VI_NTSC;
}

}  // extern "C"
