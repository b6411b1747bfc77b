// The bytes of a one-page job that draws nothing, at the driver defaults:
// Letter, portrait, 600 dpi, simplex, one copy, plain paper, tray automatic.
#pragma once

#include <string>

namespace pcltest {

inline const char* const kOnePageJobPjl[] = {
    "@PJL SET DUPLEX = OFF",      "@PJL SET FINISH = NONE",    "@PJL SET ECONOMODE = OFF", "@PJL SET OUTBIN = UPPER",
    "@PJL SET PAPER = LETTER",    "@PJL SET RESOLUTION = 600", "@PJL SET INTRAY =AUTO",    "@PJL SET COPIES = 1",
    "@PJL SET MEDIATYPE = PLAIN", "@PJL SET CRISSCROSS = OFF", "@PJL SET SHIFT = OFF",
};

inline std::string OnePageJob() {
    std::string job = "\033%-12345X";
    for (const char* line : kOnePageJobPjl) {
        job += line;
        job += "\r\n";
    }
    job += "@PJL ENTER LANGUAGE=PCL\r\n";
    job += "\033E\033*t600R\033&u600D\033*r0F";
    job += "\033&l2A\033&l7H\033&n6WdPlain\033&l0O\033&b1M\033&l1E\033&a1L";
    job += "\033&l48U\033&l0Z";
    job += "\033%0BINWU0PW0,0PW0,1SP1TD1LO21TR0CF\033%0A";
    job += "\033*p0x0Y\033*c5880x7680y0T\033%1BIN;TR0SC0,1.69335,0,-1.69335,2IR0,100,0,100PU0,0\033%1A";
    job += "\033*v1N\033*v1O";
    job += "\033%1BIW;\033%1A\033&l1X\f";
    job += "\033%-12345X";
    return job;
}

}  // namespace pcltest
