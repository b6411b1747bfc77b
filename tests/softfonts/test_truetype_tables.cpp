// The font-file reader and the scalable font header: the tables a header
// carries and their new places, the descriptor's fields, collections, glyph
// look-up, and fonts that must not be read outside their image.
#include <cstring>
#include <functional>
#include <random>

#include "common/truetype_tables.h"
#include "softfont_fixture.h"

namespace {

using namespace vdra;
using namespace vdra::pcl5e;
using sfnt::Bytes;
using softfonttest::BoxFont;
using softfonttest::SoftFontTest;

FONT_VIEW View(const Bytes& bytes) { return FONT_VIEW{bytes.data(), static_cast<ULONG>(bytes.size())}; }

struct Sent {
    std::string tag;
    ULONG newOffset;
    ULONG downloadLength;
};

std::vector<Sent> SentTables(const Bytes& file, const char* face, ULONG& size, BOOL xl = FALSE) {
    std::vector<Sent> sent;
    GLOBAL_TRUETYPE_DATA data{};
    if (!PrepareGlobalTrueTypeData(View(file), face, xl, 0, data)) {
        size = 0;
        return sent;
    }
    size = data.size;
    for (USHORT j = 0; j < data.numTables; ++j) {
        if (data.dict[j].send != 0) {
            sent.push_back({data.dict[j].tag, data.dict[j].newOffset, data.dict[j].downloadLength});
        }
    }
    ReleaseGlobalTrueTypeData(data);
    return sent;
}

std::string Describe(const std::vector<Sent>& sent) {
    std::string out;
    for (const Sent& s : sent) {
        out += s.tag + " " + std::to_string(s.newOffset) + "/" + std::to_string(s.downloadLength) + "; ";
    }
    return out;
}

TEST(TrueTypeTables, DejaVuSansSendsSevenTablesAtTheirNewOffsets) {
    const Bytes file = sfnt::ReadFile(testfonts::DejaVuSans());
    ASSERT_EQ(file.size(), 759720u) << "the figures are those of Debian 12's DejaVuSans.ttf";
    TABLEDICT* dict = nullptr;
    EXPECT_EQ(FillupTableDict(View(file), &dict, "DejaVu Sans"), 7);
    ASSERT_NE(dict, nullptr);
    for (int j = 1; j < 20; ++j) {
        EXPECT_LE(dict[j - 1].offset, dict[j].offset) << "in file order";
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(dict));
    ULONG size = 0;
    EXPECT_EQ(Describe(SentTables(file, "DejaVu Sans", size)),
              "cvt  140/512; fpgm 652/172; head 824/56; hhea 880/36; hmtx 916/24984; maxp 25900/32; prep 25932/1384; ");
    EXPECT_EQ(size, 27316u);
}

TEST(TrueTypeTables, DejaVuSansMonoLastTableRunsToTheEndOfTheFile) {
    const Bytes file = sfnt::ReadFile(testfonts::DejaVuSansMono());
    ULONG size = 0;
    const std::vector<Sent> sent = SentTables(file, "DejaVu Sans Mono", size);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().tag, "prep");
    EXPECT_EQ(sent.back().downloadLength, 1820u) << "one byte past its length of 1819";
    EXPECT_EQ(size, 9580u);
}

TEST(TrueTypeTables, BuilderFontsChooseTablesAndOrder) {
    sfnt::FontPlan plain = BoxFont();
    plain.hinting = false;
    ULONG size = 0;
    EXPECT_EQ(Describe(SentTables(sfnt::Assemble(sfnt::BuildTables(plain)), "", size)),
              "head 92/56; hhea 148/36; hmtx 184/32; maxp 216/32; ")
        << "no hinting: four tables, the first at 16 x 4 + 28";

    // The directory lists hmtx before head, the data lies head first: the
    // header follows the data.
    sfnt::FontPlan reordered = BoxFont();
    reordered.hinting = false;
    reordered.directoryOrder = {"hmtx", "maxp", "head"};
    const Bytes file = sfnt::Assemble(sfnt::BuildTables(reordered), {"head", "hhea", "maxp", "hmtx"});
    const std::vector<Sent> sent = SentTables(file, "", size);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].tag, "head");
    EXPECT_EQ(sent[2].tag, "maxp");
    EXPECT_EQ(sent[3].tag, "hmtx");
    // The XL form does not cut a plain file's tables to their rounded length.
    // 'cvt ' says 2 bytes of its 8: PCL5e sends 4, PCL XL up to the next table.
    Bytes hinted = sfnt::Assemble(sfnt::BuildTables(BoxFont()));
    for (USHORT j = 0; j < sfnt::Get16(hinted, 4); ++j) {
        if (std::memcmp(&hinted[12 + 16 * j], "cvt ", 4) == 0) {
            sfnt::Set32(hinted, 12 + 16 * j + 12, 2);
        }
    }
    const std::vector<Sent> pcl = SentTables(hinted, "", size, FALSE);
    const std::vector<Sent> xl = SentTables(hinted, "", size, TRUE);
    ASSERT_EQ(pcl.size(), xl.size());
    bool cut = false;
    for (std::size_t i = 0; i < pcl.size(); ++i) {
        EXPECT_LE(pcl[i].downloadLength, xl[i].downloadLength);
        cut = cut || pcl[i].downloadLength < xl[i].downloadLength;
    }
    EXPECT_TRUE(cut);
}

TEST(TrueTypeTables, StyleAndWeightMaps) {
    struct Case {
        USHORT selection;
        USHORT width;
        USHORT style;
    } cases[] = {
        {0x0040, 5, 992},
        {FM_SEL_ITALIC, 5, 993},
        {0, 1, 31 * 32 + 12},
        {0, 2, 31 * 32 + 8},
        {0, 4, 31 * 32 + 4},
        {0, 7, 31 * 32 + 24},
        {0, 9, 31 * 32 + 28},
        {0, 12, 992},
        {FM_SEL_OUTLINED | FM_SEL_NEGATIVE, 5, 32},
        {FM_SEL_NEGATIVE, 5, 16 * 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrueTypeStyle(c.selection, true, c.width), c.style) << c.selection << " " << c.width;
    }
    EXPECT_EQ(TrueTypeStyle(FM_SEL_ITALIC, false, 5), 0) << "no OS/2 table";
    const std::pair<USHORT, int> weights[] = {{100, -5}, {200, -4}, {300, -3}, {400, 0}, {500, 0}, {600, 2}, {700, 3},
                                              {800, 4},  {900, 6},  {0, -5},   {449, 0}, {651, 3}, {1000, 6}};
    for (auto [weight, stroke] : weights) {
        EXPECT_EQ(static_cast<signed char>(TrueTypeStrokeWeight(weight)), stroke) << weight;
    }
}

// ---- Collections -----------------------------------------------------------------------------

class CollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::ResetForTest();
        sans_ = sfnt::ReadTables(sfnt::ReadFile(testfonts::DejaVuSans()));
        mono_ = sfnt::ReadTables(sfnt::ReadFile(testfonts::DejaVuSansMono()));
        file_ = sfnt::Collection({sans_, mono_});
    }
    std::vector<sfnt::Table> sans_;
    std::vector<sfnt::Table> mono_;
    Bytes file_;
};

TEST_F(CollectionTest, TheMemberWhoseFullNameHoldsTheFace) {
    EXPECT_TRUE(IsTrueTypeCollection(View(file_)));
    const ULONG second = sfnt::Get32(file_, 16);
    EXPECT_EQ(GetTableDirOffset(View(file_), "DejaVu Sans Mono", FALSE), second);
    EXPECT_EQ(GetTableDirOffset(View(file_), "Sans Mono", FALSE), second) << "a part of the full name";
    // "DejaVu Sans" is in both names; the first member holding it wins.
    EXPECT_EQ(GetTableDirOffset(View(file_), "DejaVu Sans", FALSE), sfnt::Get32(file_, 12));
    EXPECT_EQ(GetTableDirOffset(View(file_), "Courier", FALSE), sfnt::Get32(file_, 12)) << "no match: the first";
    // The vertical form: PCL XL matches without the '@', PCL5e with it.
    EXPECT_EQ(GetTableDirOffset(View(file_), "@DejaVu Sans Mono", TRUE), second);
    EXPECT_EQ(GetTableDirOffset(View(file_), "@DejaVu Sans Mono", FALSE), sfnt::Get32(file_, 12));

    // The header carries the chosen member's tables.
    ULONG size = 0;
    const std::vector<Sent> sent = SentTables(file_, "Mono", size);
    const sfnt::Table* hmtx = nullptr;
    for (const sfnt::Table& t : mono_) {
        hmtx = t.tag == "hmtx" ? &t : hmtx;
    }
    ASSERT_NE(hmtx, nullptr);
    bool found = false;
    for (const Sent& s : sent) {
        if (s.tag == "hmtx") {
            found = true;
            EXPECT_EQ(s.downloadLength, (hmtx->data.size() + 3) / 4 * 4);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CollectionTest, NoMemberWithANameTableIsNoMember) {
    // Rename every member's 'name' record.
    Bytes file = file_;
    for (int m = 0; m < 2; ++m) {
        const ULONG dir = sfnt::Get32(file, 12 + 4 * m);
        for (USHORT j = 0; j < sfnt::Get16(file, dir + 4); ++j) {
            if (std::memcmp(&file[dir + 12 + 16 * j], "name", 4) == 0) {
                file[dir + 12 + 16 * j] = 'x';
            }
        }
    }
    EXPECT_EQ(GetTableDirOffset(View(file), "DejaVu Sans", FALSE), 0u);
    TABLEDICT* dict = reinterpret_cast<TABLEDICT*>(1);
    EXPECT_EQ(FillupTableDict(View(file), &dict, "DejaVu Sans"), 0);
    EXPECT_EQ(dict, nullptr);
    ULONG length = 1;
    EXPECT_EQ(GetGlyfData(View(file), &length, 36, "DejaVu Sans"), nullptr);
}

TEST_F(CollectionTest, LongFullNamesAreComparedInTheirFirst39Characters) {
    sfnt::FontPlan a = BoxFont();
    a.fullName = u"A Face Whose Full Name Runs On For More Than Thirty Nine Characters";
    sfnt::FontPlan b = BoxFont();
    b.fullName = u"Second";
    const Bytes file = sfnt::Collection({sfnt::BuildTables(b), sfnt::BuildTables(a)});
    const ULONG second = sfnt::Get32(file, 16);
    EXPECT_EQ(GetTableDirOffset(View(file), "Runs On For More", FALSE), second);
    EXPECT_EQ(GetTableDirOffset(View(file), "Thirty Nine", FALSE), sfnt::Get32(file, 12)) << "past 39: not seen";
    // A face name longer than its 80 bytes is read only to them.
    char longFace[100];
    std::memset(longFace, 'x', sizeof(longFace));
    EXPECT_EQ(GetTableDirOffset(View(file), longFace, FALSE), sfnt::Get32(file, 12));
}

TEST(MalformedCollections, TheMemberWalkLooksAtABoundedNumberOfRecords) {
    // Twenty members of 4000 records each before the one with a name: the
    // walk gives up before it, as if no member had a name.
    std::vector<sfnt::Table> wide(4000, sfnt::Table{"zzzz", {}});
    sfnt::FontPlan beta = BoxFont();
    beta.fullName = u"Beta";
    std::vector<std::vector<sfnt::Table>> members(21, std::vector<sfnt::Table>{});
    members[0] = wide;
    members[20] = sfnt::BuildTables(beta);
    Bytes file = sfnt::Collection(members);
    // Members 1 .. 19 are the first one again.
    for (int m = 1; m < 20; ++m) {
        sfnt::Set32(file, 12 + 4 * m, sfnt::Get32(file, 12));
    }
    EXPECT_EQ(GetTableDirOffset(View(file), "Beta", FALSE), 0u);
    // Within the bound it is found.
    sfnt::Set32(file, 8, 3);
    sfnt::Set32(file, 12 + 4 * 2, sfnt::Get32(file, 12 + 4 * 20));
    EXPECT_EQ(GetTableDirOffset(View(file), "Beta", FALSE), sfnt::Get32(file, 12 + 4 * 20));
}

// ---- Glyph look-up ----------------------------------------------------------------------------

TEST(TrueTypeGlyphs, ShortAndLongLocaFindTheSameBytes) {
    sfnt::FontPlan plan = BoxFont(4);
    plan.glyphs[2].clear();  // no outline
    const Bytes longLoca = sfnt::Assemble(sfnt::BuildTables(plan));
    plan.shortLoca = true;
    const Bytes shortLoca = sfnt::Assemble(sfnt::BuildTables(plan));
    for (const Bytes* file : {&longLoca, &shortLoca}) {
        ULONG length = 0;
        const BYTE* glyph = GetGlyfData(View(*file), &length, 1, "");
        ASSERT_NE(glyph, nullptr);
        ASSERT_EQ(length, (plan.glyphs[1].size() + 3) / 4 * 4) << "up to the next glyph";
        EXPECT_EQ(Bytes(glyph, glyph + plan.glyphs[1].size()), plan.glyphs[1]);
        const BYTE* empty = GetGlyfData(View(*file), &length, 2, "");
        EXPECT_NE(empty, nullptr) << "an empty glyph is found";
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(GetGlyfData(View(*file), &length, 4, ""), nullptr) << "past the glyphs 'loca' holds";
    }
    // Glyph 0 of a font whose first glyph is empty ends at 0: none.
    plan.glyphs[0].clear();
    const Bytes first = sfnt::Assemble(sfnt::BuildTables(plan));
    ULONG length = 0;
    EXPECT_EQ(GetGlyfData(View(first), &length, 0, ""), nullptr);
}

TEST(TrueTypeGlyphs, ComponentsAreReadInsideTheGlyph) {
    const Bytes composite = sfnt::CompositeGlyph({{1, 0, 0}, {2, 100, 0}});
    EXPECT_TRUE(IsCompositeGlyph(composite.data(), static_cast<ULONG>(composite.size())));
    EXPECT_FALSE(IsCompositeGlyph(composite.data(), 9)) << "too short for a header";
    ULONG position = GLYPH_HEADER_SIZE;
    GLYPH_COMPONENT c{};
    ASSERT_TRUE(NextGlyphComponent(composite.data(), static_cast<ULONG>(composite.size()), position, c));
    EXPECT_EQ(c.glyph, 1);
    EXPECT_NE(c.flags & COMPONENT_MORE, 0);
    ASSERT_TRUE(NextGlyphComponent(composite.data(), static_cast<ULONG>(composite.size()), position, c));
    EXPECT_EQ(c.glyph, 2);
    EXPECT_EQ(position, composite.size());
    // A component that says more follow but ends the glyph.
    position = GLYPH_HEADER_SIZE;
    EXPECT_TRUE(NextGlyphComponent(composite.data(), 18, position, c));
    EXPECT_FALSE(NextGlyphComponent(composite.data(), 18 + 6, position, c));
}

// ---- Malformed fonts ----------------------------------------------------------------------------

// A sound font changed in one place: every reader refuses it or stays
// inside its image.
struct Mutation {
    const char* name;
    std::function<void(Bytes&)> change;
    bool headerSent;
};

ULONG RecordOf(const Bytes& file, const char* tag) {
    for (USHORT j = 0; j < sfnt::Get16(file, 4); ++j) {
        if (std::memcmp(&file[12 + 16 * j], tag, 4) == 0) {
            return 12 + 16u * j;
        }
    }
    return 0;
}

class MalformedFontTest : public SoftFontTest, public ::testing::WithParamInterface<Mutation> {};

TEST_P(MalformedFontTest, NothingOutsideTheImageIsReadOrSent) {
    const Bytes sound = sfnt::Assemble(sfnt::BuildTables(BoxFont()));
    FONTOBJ* metrics = ImageFont(sound);
    ASSERT_NE(metrics, nullptr);
    Bytes file = sound;
    GetParam().change(file);
    FONTOBJ* pfo = RawFont(file, metrics, 8);
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    const BOOL sent = SendTrueTypeFontHeader(pdev_, pfo, pifi, "Builder Sans");
    const std::string bytes = Take();
    EXPECT_EQ(sent != FALSE, GetParam().headerSent);
    if (!GetParam().headerSent) {
        EXPECT_EQ(bytes, "") << "nothing of the font is sent";
    } else {
        const softfonts::Reading r = softfonts::ReadSoftFonts(bytes);
        ASSERT_EQ(r.fonts.size(), 1u);
        softfonts::ScalableHeader header;
        std::string error;
        ASSERT_TRUE(softfonts::ParseScalableHeader(r.fonts.begin()->second.header, header, error)) << error;
        EXPECT_TRUE(header.checksumOk);
    }
    for (USHORT g = 0; g < 10; ++g) {
        ULONG length = 0;
        const BYTE* glyph = GetGlyfData(View(file), &length, g, "");
        if (glyph != nullptr) {
            EXPECT_GE(glyph, file.data());
            EXPECT_LE(glyph + length, file.data() + file.size());
        }
    }
}

const Mutation kMutations[] = {
    {"ShortFile", [](Bytes& f) { f.resize(3); }, false},
    {"TableCountPastTheEnd", [](Bytes& f) { sfnt::Set16(f, 4, 0xFFFF); }, false},
    {"HmtxPastTheEnd", [](Bytes& f) { sfnt::Set32(f, RecordOf(f, "hmtx") + 12, static_cast<ULONG>(f.size())); }, false},
    {"HeadOffsetWraps",
     [](Bytes& f) {
         sfnt::Set32(f, RecordOf(f, "head") + 8, 0xFFFFFF00u);
         sfnt::Set32(f, RecordOf(f, "head") + 12, 0x200);
     },
     false},
    {"UnsentTablePastTheEnd", [](Bytes& f) { sfnt::Set32(f, RecordOf(f, "post") + 8, 0xFFFFFFF0u); }, true},
    {"ShortHhea", [](Bytes& f) { sfnt::Set32(f, RecordOf(f, "hhea") + 12, 8); }, true},
    {"ShortOs2", [](Bytes& f) { sfnt::Set32(f, RecordOf(f, "OS/2") + 12, 4); }, true},
    {"ShortHead", [](Bytes& f) { sfnt::Set32(f, RecordOf(f, "head") + 12, 40); }, true},
    {"ShortLoca", [](Bytes& f) { sfnt::Set32(f, RecordOf(f, "loca") + 12, 6); }, true},
    {"GlyphPastGlyf", [](Bytes& f) { sfnt::Set32(f, sfnt::Get32(f, RecordOf(f, "loca") + 8) + 8, 0x7FFFFFF0u); }, true},
    {"LastTablePastTheEnd", [](Bytes& f) { f.resize(f.size() - 2); }, false},
};

INSTANTIATE_TEST_SUITE_P(Fonts, MalformedFontTest, ::testing::ValuesIn(kMutations),
                         [](const auto& param) { return std::string(param.param.name); });

// Seeded byte changes of a sound font with composites: whatever the font
// says, the stream stays well framed and every header adds up.
TEST_F(SoftFontTest, MutatedFontsStillGiveWellFramedStreams) {
    sfnt::FontPlan plan = BoxFont(4);
    plan.glyphs.push_back(sfnt::CompositeGlyph({{1, 0, 0}, {2, 300, 0}}));
    plan.glyphs.push_back(sfnt::CompositeGlyph({{4, 0, 0}, {3, 0, 0}}));
    plan.maxComponentDepth = 2;
    const Bytes sound = sfnt::Assemble(sfnt::BuildTables(plan));
    FONTOBJ* metrics = ImageFont(sound);
    std::mt19937 random(20270103);
    for (int round = 0; round < 600; ++round) {
        Bytes file = sound;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            // Mostly the directory and the small tables, where offsets live.
            const std::size_t at =
                random() % (random() % 2 != 0 ? std::min<std::size_t>(file.size(), 256) : file.size());
            file[at] = static_cast<BYTE>(random());
        }
        FONTOBJ* pfo = RawFont(file, metrics, 1 + random() % 8);
        DownLoadFont(pdev_, pfo, Glyphs(pfo, {0, 1, 2, 3, 4, 5, 6}), DOWNLOAD_OUTLINE);
        ReleaseDownloadedFonts(pdev_);
        standin::DeleteStringObject(strings_.back());
        strings_.pop_back();
        standin::DeleteFontObject(pfo);
        fonts_.pop_back();
        const softfonts::Reading r = Read();
        ASSERT_TRUE(r.errors.empty()) << "round " << round << ": " << softfonttest::Join(r.errors);
        for (const auto& [id, font] : r.fonts) {
            if (!font.header.empty()) {
                softfonts::ScalableHeader header;
                std::string error;
                ASSERT_TRUE(softfonts::ParseScalableHeader(font.header, header, error)) << round << ": " << error;
                ASSERT_TRUE(header.checksumOk) << round;
            }
        }
    }
}

TEST(MalformedCollections, MemberListsAndNamesStayInTheImage) {
    sfnt::FontPlan a = BoxFont();
    a.fullName = u"Alpha";
    sfnt::FontPlan b = BoxFont();
    b.fullName = u"Beta";
    const Bytes sound = sfnt::Collection({sfnt::BuildTables(a), sfnt::BuildTables(b)});
    const ULONG second = sfnt::Get32(sound, 16);
    // A member count whose list would wrap a 32-bit size: only the offsets
    // the image holds are looked at.
    Bytes f = sound;
    sfnt::Set32(f, 8, 0x40000001u);
    EXPECT_EQ(GetTableDirOffset(View(f), "Beta", FALSE), second);
    // A member offset beyond the file is skipped.
    f = sound;
    sfnt::Set32(f, 12, 0xFFFFFFF0u);
    ULONG directory = 0;
    EXPECT_FALSE(FindMemberDirectory(View(f), "Alpha", FALSE, directory)) << "no match: member 1, which is not there";
    EXPECT_EQ(GetTableDirOffset(View(f), "Beta", FALSE), second);
    // A name record whose string lies past its table.
    f = sound;
    const ULONG dir = sfnt::Get32(f, 16);
    for (USHORT j = 0; j < sfnt::Get16(f, dir + 4); ++j) {
        if (std::memcmp(&f[dir + 12 + 16 * j], "name", 4) == 0) {
            const ULONG name = sfnt::Get32(f, dir + 12 + 16 * j + 8);
            sfnt::Set16(f, name + 6 + 12 * 3 + 10, 0xFFF0);  // record 4 (full name): offset
        }
    }
    EXPECT_EQ(GetTableDirOffset(View(f), "Beta", FALSE), sfnt::Get32(f, 12));
    // A header cut inside the member list.
    f.assign(sound.begin(), sound.begin() + 14);
    EXPECT_EQ(GetTableDirOffset(View(f), "Alpha", FALSE), 0u);
}

TEST(MalformedTables, ASentTableCountPastSixteenBitsSendsNothing) {
    // 65535 records, every one 'head': c + 1 would not fit the GT directory.
    Bytes file(12 + 16 * 65535 + 56, 0);
    sfnt::Set32(file, 0, 0x00010000);
    sfnt::Set16(file, 4, 0xFFFF);
    for (ULONG j = 0; j < 0xFFFF; ++j) {
        std::memcpy(&file[12 + 16 * j], "head", 4);
        sfnt::Set32(file, 12 + 16 * j + 8, static_cast<ULONG>(file.size() - 56));
        sfnt::Set32(file, 12 + 16 * j + 12, 56);
    }
    GLOBAL_TRUETYPE_DATA data{};
    EXPECT_FALSE(PrepareGlobalTrueTypeData(View(file), "", FALSE, 102, data));
    EXPECT_EQ(data.dict, nullptr);
    // One fewer fits.
    sfnt::Set16(file, 4, 0xFFFE);
    ASSERT_TRUE(PrepareGlobalTrueTypeData(View(file), "", FALSE, 102, data));
    EXPECT_EQ(data.sentTables, 0xFFFE);
    ReleaseGlobalTrueTypeData(data);
}

TEST(MalformedTables, AHeaderWhoseSizeLeavesThirtyTwoBitsSendsNothing) {
    // Only the directory is read here, so the view may claim an image of
    // nearly 4 GiB over the few bytes the directory takes.
    Bytes directory(12 + 16 * 2, 0);
    sfnt::Set32(directory, 0, 0x00010000);
    sfnt::Set16(directory, 4, 2);
    std::memcpy(&directory[12], "head", 4);
    sfnt::Set32(directory, 12 + 8, 44);
    sfnt::Set32(directory, 12 + 12, 0xFFFFFFA0u);
    std::memcpy(&directory[28], "maxp", 4);
    sfnt::Set32(directory, 28 + 8, 0xFFFFFFF0u);
    sfnt::Set32(directory, 28 + 12, 8);
    const FONT_VIEW huge{directory.data(), 0xFFFFFFFFu};
    GLOBAL_TRUETYPE_DATA data{};
    ASSERT_TRUE(PrepareGlobalTrueTypeData(huge, "", FALSE, 0, data));
    EXPECT_EQ(data.size, 16u * 2 + 28 + 0xFFFFFFA0u + 0xF);
    ReleaseGlobalTrueTypeData(data);
    EXPECT_FALSE(PrepareGlobalTrueTypeData(huge, "", FALSE, 102, data)) << "102 + G leaves 32 bits";
    EXPECT_EQ(data.dict, nullptr);
}

// ---- The header on the wire -------------------------------------------------------------------

TEST_F(SoftFontTest, DejaVuSansHeaderFieldsAndSegments) {
    FONTOBJ* pfo = FileFont(testfonts::DejaVuSans());
    ASSERT_NE(pfo, nullptr);
    ASSERT_TRUE(SendTrueTypeFontHeader(pdev_, pfo, FONTOBJ_pifi(pfo), "DejaVu Sans"));
    const std::string bytes = Take();
    EXPECT_EQ(bytes.rfind("\x1b)s27418W", 0), 0u);
    const softfonts::Reading r = softfonts::ReadSoftFonts(bytes);
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.fonts.size(), 1u);
    softfonts::ScalableHeader h;
    std::string error;
    ASSERT_TRUE(softfonts::ParseScalableHeader(r.fonts.begin()->second.header, h, error)) << error;
    EXPECT_TRUE(h.checksumOk);
    const Bytes& d = h.descriptor;
    const IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    EXPECT_EQ(d[3], 3);
    EXPECT_EQ(sfnt::Get16(d, 8), 7383) << "3838 + 2090 + 1455";
    EXPECT_EQ(sfnt::Get16(d, 10), 2723);
    EXPECT_EQ(d[13], 1);
    EXPECT_EQ(sfnt::Get16(d, 14), 629);
    EXPECT_EQ(sfnt::Get16(d, 16), pifi->fwdAveCharWidth);
    EXPECT_EQ(sfnt::Get16(d, 20), pifi->fwdXHeight);
    EXPECT_EQ(d[22], 0xE1);
    EXPECT_EQ(d[4], 0x03);
    EXPECT_EQ(d[23], 0xE0);
    EXPECT_EQ(d[24], 0);
    EXPECT_EQ(d[25], 100);
    EXPECT_EQ(sfnt::Get16(d, 32), 2048);
    EXPECT_EQ(sfnt::Get16(d, 38), 0xFFFF);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[48]), 16), std::string("DejaVu Sans\0\0\0\0\0", 16));
    EXPECT_EQ(sfnt::Get16(d, 64), 2048);
    EXPECT_EQ(d[70], 1);
    EXPECT_EQ(h.panose,
              Bytes(reinterpret_cast<const BYTE*>(&pifi->panose), reinterpret_cast<const BYTE*>(&pifi->panose) + 10));
    EXPECT_EQ(h.global.size(), 27316u);
    // Every table is the file's own bytes.
    std::vector<sfnt::Table> tables;
    ASSERT_TRUE(softfonts::GlobalTables(h.global, tables, error)) << error;
    ASSERT_EQ(tables.size(), 7u);
    const Bytes file = sfnt::ReadFile(testfonts::DejaVuSans());
    std::vector<sfnt::Table> original = sfnt::ReadTables(file);
    for (const sfnt::Table& t : tables) {
        const sfnt::Table* o = sfnt::FindTable(original, t.tag);
        ASSERT_NE(o, nullptr) << t.tag;
        EXPECT_EQ(t.data, o->data) << t.tag;
    }
    EXPECT_EQ(sfnt::Get16(h.global, 4), 8) << "seven tables and gdir";
    EXPECT_EQ(Bytes(h.global.begin() + 6, h.global.begin() + 12), Bytes(file.begin() + 6, file.begin() + 12));
}

TEST_F(SoftFontTest, FontNamesOfSixteenBytesAndMore) {
    FONTOBJ* pfo = ImageFont(sfnt::Assemble(sfnt::BuildTables(BoxFont())));
    ASSERT_NE(pfo, nullptr);
    const std::pair<const char*, std::string> names[] = {
        {"Short", std::string("Short\0\0\0\0\0\0\0\0\0\0\0", 16)},
        {"Sixteen bytes ok", "Sixteen bytes ok"},
        {"Longer than sixteen bytes", "Longer than sixt"},
    };
    for (const auto& [face, field] : names) {
        ASSERT_TRUE(SendTrueTypeFontHeader(pdev_, pfo, FONTOBJ_pifi(pfo), face));
        const softfonts::Reading r = softfonts::ReadSoftFonts(Take());
        ASSERT_EQ(r.fonts.size(), 1u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.fonts.begin()->second.header[48]), 16), field);
    }
}

TEST_F(SoftFontTest, ItalicWidthFiveStyleAndAFontWithoutAFile) {
    sfnt::FontPlan plan = BoxFont();
    plan.fsSelection = FM_SEL_ITALIC;
    FONTOBJ* pfo = ImageFont(sfnt::Assemble(sfnt::BuildTables(plan)));
    ASSERT_NE(pfo, nullptr);
    ASSERT_TRUE(SendTrueTypeFontHeader(pdev_, pfo, FONTOBJ_pifi(pfo), "Builder Sans"));
    const softfonts::Reading r = softfonts::ReadSoftFonts(Take());
    ASSERT_EQ(r.fonts.size(), 1u);
    const Bytes& header = r.fonts.begin()->second.header;
    EXPECT_EQ(header[4], 0x03);
    EXPECT_EQ(header[23], 0xE1);

    FONTOBJ* none = RawFont({}, pfo, 8);
    EXPECT_FALSE(SendTrueTypeFontHeader(pdev_, none, FONTOBJ_pifi(none), "Builder Sans"));
    EXPECT_EQ(Take(), "");
}

}  // namespace
