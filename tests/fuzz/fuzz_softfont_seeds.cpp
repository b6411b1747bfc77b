// Writes the seeds of the soft-font fuzz target at build time: fonts of the
// sfnt builder (plain, short 'loca', composites, no cmap, no hinting, a
// collection) and the system's DejaVu fonts, so that no font is kept in the
// source tree.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sfnt_builder.h"

namespace {

sfnt::FontPlan Boxes(int glyphs) {
    sfnt::FontPlan plan;
    for (int g = 0; g < glyphs; ++g) {
        plan.glyphs.push_back(sfnt::BoxGlyph(static_cast<std::int16_t>(100 + 10 * g), 0, 900, 1400));
        if (g > 0) {
            plan.characters[static_cast<char16_t>(u'A' + g - 1)] = static_cast<std::uint16_t>(g);
        }
    }
    return plan;
}

bool Write(const std::filesystem::path& path, const sfnt::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_softfont_seeds DIR [FONT...]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    sfnt::FontPlan plain = Boxes(6);
    sfnt::FontPlan composite = Boxes(4);
    composite.glyphs.push_back(sfnt::CompositeGlyph({{1, 0, 0}, {2, 300, 0}}));
    composite.glyphs.push_back(sfnt::CompositeGlyph({{4, 0, 0}, {5, 0, 0}}));
    composite.maxComponentDepth = 2;
    sfnt::FontPlan shortLoca = composite;
    shortLoca.shortLoca = true;
    shortLoca.hinting = false;
    shortLoca.cmap = false;
    sfnt::FontPlan beta = Boxes(3);
    beta.fullName = u"Beta";
    bool ok = Write(dir / "plain.ttf", sfnt::Assemble(sfnt::BuildTables(plain))) &&
              Write(dir / "composite.ttf", sfnt::Assemble(sfnt::BuildTables(composite))) &&
              Write(dir / "short_loca.ttf", sfnt::Assemble(sfnt::BuildTables(shortLoca))) &&
              Write(dir / "collection.ttc", sfnt::Collection({sfnt::BuildTables(plain), sfnt::BuildTables(beta)}));
    for (int i = 2; i < argc; ++i) {
        const sfnt::Bytes font = sfnt::ReadFile(argv[i]);
        ok = ok && !font.empty() && Write(dir / std::filesystem::path(argv[i]).filename(), font);
    }
    return ok ? 0 : 1;
}
