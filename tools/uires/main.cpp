// Writes the pictures and dialog initialisation data of the settings-UI
// resource libraries into one folder, for the resource compiler to pick up.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_init.h"
#include "image_files.h"
#include "pictures.h"

namespace {

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode keeps a 0x0A byte from being expanded to two bytes on Windows, which would shift
    // everything after it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that could not be opened, because writing to a failed stream leaves it
    // failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    // The first exception ends the run with exit code 1, and files written before it stay in the
    // folder. Wrong usage gives 2 instead.
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        for (const uires::Picture& p : uires::draw_bitmaps())
            write_file(folder / p.file, uires::encode_bmp(p.image, p.bits));
        for (const uires::Picture& p : uires::draw_icons()) write_file(folder / p.file, uires::encode_icon(p.image));
        for (const uires::DialogInitFile& f : uires::build_dialog_init()) write_file(folder / f.file, f.bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
