// Dialog templates: form, style, size, caption and control ids of each, the
// texts the settings UI depends on, and a layout that a person can use.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "uires_test_support.h"

namespace {

using namespace uirestest;

constexpr std::uint32_t kPage = 0x50C000C0;          // child, visible, caption, modal frame, font
constexpr std::uint32_t kVisiblePopup = 0x90C000C0;  // popup, visible, caption, modal frame, font
constexpr std::uint32_t kVisibleSysMenu = 0x90C800C0;
constexpr std::uint32_t kNoSysMenu = 0x80C000C0;
constexpr std::uint32_t kContextHelp = 0x80C820C0;
constexpr std::uint32_t kDialog = 0x80C800C0;  // popup, caption, system menu, modal frame, font

struct DialogCase {
    std::uint16_t id;
    std::uint16_t language;
    bool extended;
    std::uint32_t style;
    int x, y, cx, cy;
    const char* caption;
    std::set<std::uint32_t> controls;  // addressed controls; 65535 marks the others
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << "dialog " << c.id; }

// clang-format off
const std::vector<DialogCase>& DialogCases() {
    static const std::vector<DialogCase> cases = {
        {100, kEnglish, false, kDialog, 0, 0, 236, 104, "About", {701, 1}},
        {104, kEnglish, false, kDialog, 0, 0, 250, 190, "Unprintable Area",
         {7118, 7120, 1024, 7124, 7128, 7127, 7112, 7117, 1028, 1029, 1, 2, 7129}},
        {107, kEnglish, false, kNoSysMenu, 0, 0, 186, 95, "", {1063, 7132, 1, 2}},
        {132, kJapanese, true, kPage, 0, 0, 376, 230, "??",
         {1007, 1334, 1065, 1506, 9026, 1137, 9008, 9009, 1080, 3006, 1079, 9010, 7164, 9011, 1110, 1078,
          1108, 2002, 2001, 1112, 1111, 2006, 2005, 1041, 1002, 1003, 1076, 1073, 1069, 1224, 2222, 1114}},
        {133, kEnglish, false, kDialog, 40, 20, 227, 203, "",
         {9029, 9030, 7119, 7121, 9024, 1072, 7126, 9051, 7109, 7114, 7100, 1074, 7111, 7116, 7102, 1030,
          1031, 9033, 2}},
        {134, kJapanese, true, kVisiblePopup, 0, 0, 376, 230, "????",
         {1043, 1091, 1062, 1089, 9031, 3036, 1063, 2154, 10111, 10115, 10112, 10113, 10114, 10116, 10117,
          10118, 10119, 1084, 1028, 1083, 1114}},
        {135, kEnglish, false, kDialog, 0, 0, 408, 223, "Color",
         {1081, 1082, 1092, 1093, 1083, 2084, 1085, 1089, 7104, 7105, 7108, 7106, 1229, 7148, 7149,
          7159, 7156, 1222, 1088, 7160, 7158, 1223, 1090, 1005, 1006, 7110, 1007, 1008, 1009}},
        {137, kEnglish, false, kVisibleSysMenu, 0, 0, 421, 250, "",
         {1252, 1806, 1125, 1101, 1802, 1803, 1126, 1127, 1804, 1128, 9070, 1129, 1263, 1136, 1092, 1093,
          1133, 1134, 1805, 1135, 9080, 1137, 1138, 1139, 1220, 1095, 1122, 1140, 1141, 1174, 1175, 1142,
          1097, 1123, 1143, 1098, 1124, 3, 1, 2, 1807}},
        {138, kJapanese, true, kPage, 0, 0, 376, 230, "??",
         {1007, 1334, 1085, 1090, 1078, 2002, 2001, 1108, 1025, 2003, 2004, 1109, 1419, 1420, 1421,
          1422, 1423, 1424, 1425, 1426, 1084, 1114}},
        {139, kJapanese, true, kPage, 0, 0, 376, 230, "??????????",
         {1027, 1077, 1300, 1302, 1058, 1301, 1042, 1066, 1067, 1068, 1100, 1333, 1102, 1103, 1104, 1105,
          1106, 1107, 1400, 1402, 1403, 1401, 9050, 1114}},
        {140, kEnglish, false, kVisibleSysMenu, 0, 0, 250, 124, "About", {1027, 1}},
        {141, kEnglish, false, kDialog, 0, 0, 186, 117, "Border Line",
         {1167, 1168, 1050, 1052, 1145, 1, 2, 1154}},
        {146, kEnglish, false, kDialog, 0, 0, 400, 215, "Job Setting",
         {7157, 1210, 1020, 1021, 1211, 1212, 7168, 1216, 1023, 1217, 1218, 1219, 1018, 1019, 1220}},
        {156, kEnglish, false, kDialog, 0, 0, 187, 238, "Easy Set", {7163, 9023, 7161, 1, 2}},
        {158, kEnglish, false, kDialog, 0, 0, 250, 212, "Mailbox Setting",
         {7154, 1079, 1146, 1147, 1148, 1149, 1150, 1151, 1152, 1153, 1154, 1155, 1156, 1157, 1158, 1159,
          1160, 1161, 1162, 1163, 1164, 1, 2, 7150}},
        {211, kEnglish, false, kDialog, 0, 0, 369, 251, "Detail of Qualty",
         {1084, 7155, 1132, 1086, 1133, 1135, 1136, 1231, 1, 2, 1080}},
        {212, kEnglish, false, kDialog, 40, 20, 197, 203, "???????",
         {1307, 1127, 1128, 1125, 1126, 1045, 1046, 1047, 1048, 1, 2, 9}},
        {215, kEnglish, false, kPage, 0, 0, 376, 230, "????????",
         {1036, 7175, 1198, 7166, 7170, 7165, 7167, 1445, 1462, 1033, 1114}},
        {216, kEnglish, false, kContextHelp, 40, 20, 215, 165, "??????????",
         {1436, 1031, 1030, 1441, 1455, 1443, 1457, 1458, 1459, 1440, 1461, 1, 2, 9, 1460}},
        {217, kEnglish, false, kContextHelp, 40, 20, 215, 165, "????????????",
         {1427, 1031, 1030, 1432, 1447, 1434, 1449, 1450, 1451, 1431, 1453, 1, 2, 9, 1452}},
        {1310, kEnglish, false, kContextHelp, 40, 20, 215, 165, "????????",
         {1404, 1405, 1031, 1030, 1408, 1409, 1414, 1413, 1410, 1415, 1412, 1411, 1417, 1418, 1, 2, 9, 1416}},
        {4029, kEnglish, false, kDialog, 40, 20, 215, 165, "????????",
         {1404, 1405, 1406, 1407, 1408, 1409, 1414, 1413, 1410, 1415, 1412, 1411, 1417, 1418, 1, 2, 9, 1416}},
        {1502, kEnglish, false, kDialog, 0, 0, 242, 178, "Custom Paper Size",
         {1500, 1501, 7109, 7114, 7111, 7116, 1, 2}},
    };
    return cases;
}
// clang-format on

pe::DialogTemplate dialog(std::uint16_t id, std::uint16_t language) {
    const pe::Resource* r = Library("vdru5a").Find(pe::kRtDialog, id, language);
    if (r == nullptr) throw std::runtime_error("no dialog " + std::to_string(id));
    return pe::DecodeDialog(r->data);
}

std::uint16_t LanguageOf(std::uint16_t id) {
    for (const DialogCase& c : DialogCases())
        if (c.id == id) return c.language;
    throw std::runtime_error("dialog not in the table");
}

class Dialogs : public ::testing::TestWithParam<DialogCase> {};

TEST_P(Dialogs, HaveTheirFormStyleSizeCaptionAndControls) {
    const DialogCase& c = GetParam();
    const pe::DialogTemplate d = dialog(c.id, c.language);
    EXPECT_EQ(d.extended, c.extended);
    EXPECT_EQ(d.style, c.style);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, c.y);
    EXPECT_EQ(d.cx, c.cx);
    EXPECT_EQ(d.cy, c.cy);
    EXPECT_EQ(Utf8(d.caption), c.caption);
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(Utf8(d.typeface), "MS Shell Dlg");
    if (c.extended) {
        EXPECT_EQ(d.charset, 128) << "Japanese templates use the Shift-JIS character set";
    }

    std::set<std::uint32_t> ids;
    for (const pe::DialogControl& control : d.controls) {
        if (control.id == 65535) continue;
        EXPECT_TRUE(ids.insert(control.id).second) << "control id " << control.id << " used twice";
    }
    EXPECT_EQ(ids, c.controls);
}

// Layout, in dialog units. A drop-down combo box's height includes its list;
// closed it takes about one edit-field line.
struct Box {
    int left, top, right, bottom;
    bool intersects(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool contains(const Box& o) const {
        return left <= o.left && top <= o.top && o.right <= right && o.bottom <= bottom;
    }
};

bool IsGroupBox(const pe::DialogControl& c) { return c.ClassName() == "button" && (c.style & 0xF) == 7; }

Box VisibleBox(const pe::DialogControl& c) {
    int height = c.cy;
    if (c.ClassName() == "combobox" && (c.style & 3) >= 2) height = std::min(height, 14);
    return {c.x, c.y, c.x + c.cx, c.y + height};
}

std::string Describe(const pe::DialogControl& c) {
    return "control " + std::to_string(c.id) + " \"" + Utf8(c.text.text) + "\"";
}

TEST_P(Dialogs, ControlsLieInsideAndDoNotOverlap) {
    const DialogCase& c = GetParam();
    const pe::DialogTemplate d = dialog(c.id, c.language);
    const Box client{0, 0, d.cx, d.cy};
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const pe::DialogControl& a = d.controls[i];
        const Box box_a = VisibleBox(a);
        EXPECT_GT(a.cx, 0) << Describe(a);
        EXPECT_GT(a.cy, 0) << Describe(a);
        EXPECT_TRUE(client.contains(box_a)) << Describe(a) << " leaves the dialog";
        for (std::size_t j = i + 1; j < d.controls.size(); ++j) {
            const pe::DialogControl& b = d.controls[j];
            const Box box_b = VisibleBox(b);
            if (!box_a.intersects(box_b)) continue;
            // A group box frames whole controls, and nests whole inside others.
            if (IsGroupBox(a))
                EXPECT_TRUE(box_a.contains(box_b)) << Describe(b) << " straddles group " << Describe(a);
            else if (IsGroupBox(b))
                EXPECT_TRUE(box_b.contains(box_a)) << Describe(a) << " straddles group " << Describe(b);
            else
                ADD_FAILURE() << Describe(a) << " overlaps " << Describe(b);
        }
    }
}

// The dialog font averages four dialog units a character by definition of
// the unit; check boxes and radio buttons add their box.
TEST_P(Dialogs, TextsFitTheirControls) {
    const DialogCase& c = GetParam();
    const pe::DialogTemplate d = dialog(c.id, c.language);
    for (const pe::DialogControl& control : d.controls) {
        if (control.text.isNumber || control.text.text.empty()) continue;
        const std::string cls = control.ClassName();
        const std::uint32_t kind = control.style & 0xF;
        const bool picture =
            (cls == "static" && (kind == 0x3 || kind == 0xE)) || (cls == "button" && (control.style & 0x80) != 0);
        if (picture || (cls != "static" && cls != "button")) continue;
        std::size_t shown = 0;
        for (char16_t ch : control.text.text) shown += ch == u'&' ? 0 : 1;
        int needed = static_cast<int>(shown) * 4;
        if (cls == "button" && (kind == 2 || kind == 3 || kind == 4 || kind == 9)) needed += 12;
        if (cls == "button" && kind == 7) needed += 8;  // the frame's corners
        EXPECT_LE(needed, control.cx) << Describe(control) << " is clipped";
    }
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, Dialogs, ::testing::ValuesIn(DialogCases()),
                         [](const auto& p) { return "Dialog" + std::to_string(p.param.id); });

struct TextCase {
    std::uint16_t dialog;
    std::uint32_t control;
    const char* windowClass;
    const char* text;
};

TEST(DialogTexts, AreTheSettingsUiOwnTexts) {
    const TextCase cases[] = {
        {132, 1007, "button", "image"},
        {132, 1334, "static", "A4 (210 x 297 mm)"},
        {132, 1112, "button", "Criss-Cross(&i)"},
        {132, 2006, "button", "On"},
        {132, 2005, "button", "Off"},
        {133, 7100, "static", "(97.0-216.0)"},
        {133, 7102, "static", "(140.0-356.0)"},
        {133, 1031, "button", "mm(&M)"},
        {133, 9033, "button", "&OK"},
        {134, 9031, "button", "TrueType???\?(&M)"},
        {134, 10114, "msctls_trackbar32", "Slider1"},
        {134, 1028, "static", "image"},
        {134, 1083, "static", "A4 (210 x 297 mm)"},
        {135, 1092, "button", "Color / Monochrome"},
        {135, 1093, "button", "Color Control"},
        {135, 2084, "button", "Manual"},
        {135, 7105, "button", "No Color Adjustment"},
        {135, 1229, "button", "Color Options..."},
        {135, 7149, "button", "Set by User"},
        {135, 7159, "static", "Frequency :"},
        {135, 1222, "msctls_updown32", "Spin1"},
        {135, 1088, "static", "[0.1 - 999.9]"},
        {135, 1090, "static", "[0.0 - 360.0]"},
        {135, 1006, "button", "Paper Handling"},
        {135, 7110, "button", "Button2"},
        {137, 1, "button", "&OK"},
        {138, 1007, "static", "image"},
        {139, 1077, "static", "A4(210 x 297mm)"},
        {139, 1401, "button", "Test(&T)"},
        {141, 1154, "button", "Help"},
        {146, 1219, "button", "Paper Configuration"},
        {156, 7163, "static", "Easy Set :  "},
        {158, 1155, "static", "Bin1"},
        {158, 1164, "static", "Bin10"},
        {158, 7150, "button", "Help"},
        {211, 7155, "msctls_trackbar32", "Slider1"},
        {211, 1086, "msctls_trackbar32", "Slider2"},
        {211, 1132, "static", "100"},
        {211, 1136, "static", "0"},
        {215, 7175, "button", "????2(&2)"},
        {215, 7167, "button", "2?????\?(&2)"},
        {216, 1031, "button", "mm(&M)"},
        {216, 1443, "static", "[0.0  - 30.0]"},
        {217, 1451, "static", "[0.0  - 30.0]"},
        {4029, 1406, "button", "mm(&M)"},
        {104, 1028, "button", "Inch(es)"},
        {104, 7129, "button", "Restore Default"},
        {1502, 1501, "button", "Millimeters"},
    };
    for (const TextCase& t : cases) {
        const pe::DialogTemplate d = dialog(t.dialog, LanguageOf(t.dialog));
        const pe::DialogControl* c = d.Control(t.control);
        ASSERT_NE(c, nullptr) << t.dialog << "/" << t.control;
        EXPECT_EQ(c->ClassName(), t.windowClass) << t.dialog << "/" << t.control;
        EXPECT_EQ(Utf8(c->text.text), t.text) << t.dialog << "/" << t.control;
    }
}

TEST(DialogTexts, UnaddressedLabelsAreThere) {
    struct Labels {
        std::uint16_t dialog;
        std::vector<std::string> texts;
    };
    const Labels cases[] = {
        {104, {"Margins", "Top", "Bottom", "Left", "Right"}},
        {135, {"Half-toning", "Easy Set"}},
        {146,
         {"User Name :", "Job Name :", "Log", "Secret Number :", "Print Time :", ":", ":",
          "Target Printer :", "Easy Set"}},
        {158, {"Option Name :", "#151", "Mailbox Setting :"}},
        {211,
         {"#150", "Dither Pattern", "#252", "Adjustment", "Contrast :", "Brightness :", "100", "100",
          "Graphics Quality"}},
        {1502, {"Range of Values", "Width :", "Height :"}},
    };
    for (const Labels& l : cases) {
        std::multiset<std::string> present;
        for (const pe::DialogControl& c : dialog(l.dialog, LanguageOf(l.dialog)).controls)
            if (c.id == 65535) present.insert(Utf8(c.text.text));
        for (const std::string& text : l.texts) {
            const auto it = present.find(text);
            EXPECT_NE(it, present.end()) << "dialog " << l.dialog << " lacks \"" << text << "\"";
            if (it != present.end()) present.erase(it);
        }
    }
}

// A placeholder: question marks (one per character of the label it stands
// for), an optional "[%]", the accelerator in parentheses, and then perhaps
// ":" or "...".
bool IsPlaceholder(const std::string& text, char accelerator) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == '?') ++at;
    if (at == 0) return false;
    if (accelerator == 0) return at == text.size();
    if (text.compare(at, 3, "[%]") == 0) at += 3;
    if (text.compare(at, 4, std::string("(&") + accelerator + ")") != 0) return false;
    at += 4;
    const std::string rest = text.substr(at);
    return rest.empty() || rest == ":" || rest == "...";
}

TEST(DialogTexts, PlaceholdersKeepTheirAccelerators) {
    struct Placeholder {
        std::uint16_t dialog;
        std::uint32_t control;
        char accelerator;  // 0: a placeholder without one
    };
    const Placeholder cases[] = {
        {132, 1065, 'C'}, {132, 1137, 'P'}, {132, 9009, 'M'}, {132, 1080, 'O'},  {132, 1079, 'E'},  {132, 7164, 'Y'},
        {132, 1078, 'S'}, {132, 1002, 'Z'}, {132, 1076, 'L'}, {132, 1073, 'G'},  {132, 2222, 'D'},  {132, 1114, 'I'},
        {132, 1110, 0},   {132, 1041, 0},   {133, 9029, 'P'}, {133, 9030, 'S'},  {133, 7121, 'A'},  {133, 9024, 'D'},
        {133, 1072, 'N'}, {133, 9051, 'W'}, {133, 1074, 'H'}, {133, 1030, 'I'},  {133, 2, 'C'},     {134, 1043, 'N'},
        {134, 1062, 'R'}, {134, 1063, 0},   {134, 10111, 0},  {134, 10112, 'L'}, {134, 10113, 'A'}, {134, 10119, 'T'},
        {134, 1084, 'D'}, {134, 1114, 'I'}, {137, 1125, 'W'}, {137, 1802, 'A'},  {137, 1803, 'D'},  {137, 1126, 0},
        {137, 1127, 'N'}, {137, 1128, 'S'}, {137, 1129, 'G'}, {137, 1136, 'T'},  {137, 1092, 'I'},  {137, 1093, 'B'},
        {137, 1134, 'Y'}, {137, 1135, 'Z'}, {137, 1139, 'L'}, {137, 1141, 'P'},  {137, 1142, 'R'},  {137, 1143, 'V'},
        {137, 3, 'F'},    {137, 2, 'C'},    {137, 1807, 'H'}, {138, 1085, 'N'},  {138, 1078, 'S'},  {138, 1025, 'F'},
        {138, 1420, 'T'}, {138, 1422, 'U'}, {138, 1424, 'P'}, {138, 1426, 'Q'},  {138, 1084, 'D'},  {138, 1114, 'I'},
        {139, 1301, 'E'}, {139, 1042, 'W'}, {139, 1067, 'P'}, {139, 1068, 'M'},  {139, 1333, 'O'},  {139, 1103, 'L'},
        {139, 1104, 'R'}, {139, 1105, 'U'}, {139, 1106, 'C'}, {139, 1402, 'X'},  {139, 9050, 'D'},  {139, 1114, 'I'},
        {212, 1127, 'L'}, {212, 1128, 'R'}, {212, 1125, 'D'}, {212, 1126, 'W'},  {212, 2, 'C'},     {212, 9, 'H'},
        {215, 7170, 'C'}, {215, 7165, 'D'}, {215, 1445, 'F'}, {215, 1462, 'P'},  {215, 1114, 'I'},  {216, 1030, 'I'},
        {216, 2, 'C'},    {216, 9, 'H'},    {216, 1460, 'D'}, {1310, 1408, 'F'}, {1310, 1409, 'B'}, {4029, 1407, 'I'},
    };
    for (const Placeholder& p : cases) {
        const pe::DialogTemplate d = dialog(p.dialog, LanguageOf(p.dialog));
        const pe::DialogControl* c = d.Control(p.control);
        ASSERT_NE(c, nullptr) << p.dialog << "/" << p.control;
        EXPECT_TRUE(IsPlaceholder(Utf8(c->text.text), p.accelerator))
            << p.dialog << "/" << p.control << ": \"" << Utf8(c->text.text) << "\"";
    }
}

TEST(DialogPictures, NamedByNumberAreAbsentFromTheLibrary) {
    // Dialogs 158 and 211 name pictures that the settings UI never ships.
    const pe::Image& image = Library("vdru5a");
    for (std::uint16_t bitmap : {150, 151}) EXPECT_TRUE(image.FindAll(pe::kRtBitmap, bitmap).empty()) << bitmap;
    EXPECT_TRUE(image.FindAll(pe::kRtGroupIcon, 252).empty());
    auto picture = [](std::uint16_t id, const char* text) {
        for (const pe::DialogControl& c : dialog(id, kEnglish).controls)
            if (Utf8(c.text.text) == text)
                return c.ClassName() == "static" && ((c.style & 0xF) == 0xE || (c.style & 0xF) == 0x3);
        return false;
    };
    EXPECT_TRUE(picture(158, "#151"));
    EXPECT_TRUE(picture(211, "#150"));
    EXPECT_TRUE(picture(211, "#252"));
}

}  // namespace
