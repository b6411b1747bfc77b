// The string table: which ids carry a string, and the texts themselves,
// decoded from the built library and compared with the texts as the settings
// UI must show them (escapes, accents, blanks at either end).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "uires_test_support.h"

namespace {

using namespace uirestest;

std::map<int, std::u16string> DecodeStrings(const pe::Image& image) {
    std::map<int, std::u16string> strings;
    for (const pe::Resource& r : image.Resources()) {
        if (!(r.type == pe::ResourceId::Of(pe::kRtString))) continue;
        const auto block = pe::DecodeStringBlock(r.data);
        for (int k = 0; k < 16; ++k)
            if (!block[static_cast<std::size_t>(k)].empty())
                strings[(r.name.number - 1) * 16 + k] = block[static_cast<std::size_t>(k)];
    }
    return strings;
}

const std::map<int, std::u16string>& strings() {
    static const std::map<int, std::u16string> decoded = DecodeStrings(Library("vdru5a"));
    return decoded;
}

TEST(StringTable, CarriesExactlyTheIdsOfTheSettingsUi) {
    const std::vector<std::pair<int, int>> ranges = {
        {1, 7},         {100, 162},     {164, 198},     {201, 220},     {230, 248},    {250, 251},   {260, 272},
        {280, 289},     {295, 298},     {300, 302},     {1101, 1107},   {1202, 1207},  {1218, 1235}, {1245, 1253},
        {1257, 1273},   {1275, 1287},   {1295, 1296},   {1300, 1305},   {1311, 1314},  {1400, 1419}, {1511, 1522},
        {1601, 1610},   {1700, 1704},   {1710, 1712},   {2024, 2028},   {2030, 2035},  {2051, 2054}, {3040, 3051},
        {3053, 3065},   {3070, 3079},   {4464, 4464},   {6024, 6044},   {6046, 6084},  {7001, 7016}, {7018, 7021},
        {7030, 7042},   {7500, 7505},   {7510, 7523},   {7530, 7533},   {7540, 7551},  {7560, 7563}, {10000, 10088},
        {10090, 10106}, {10108, 10110}, {12000, 12008}, {14464, 14465}, {15000, 15003}};
    std::set<int> expected;
    for (auto [first, last] : ranges)
        for (int id = first; id <= last; ++id) expected.insert(id);
    ASSERT_EQ(expected.size(), 616u);

    std::set<int> actual;
    for (const auto& [id, text] : strings()) actual.insert(id);
    EXPECT_EQ(actual, expected);
    // Gaps inside present blocks: their count is zero, not a blank.
    for (int id : {7017, 163, 199, 200, 249, 1254}) EXPECT_EQ(strings().count(id), 0u) << id;
}

struct StringCase {
    int id;
    std::string text;
};

TEST(StringTable, TextsRoundTrip) {
    const std::vector<StringCase> cases = {
        {1, "Carta"},
        {3, "Qualità"},
        {7, "Informazioni su"},
        {100, "Impostazione rapida"},
        {103, "T&ipo di carta"},
        {110, "Modifica personali&zza ..."},
        {127, "Proporzioni[&%]:"},
        {128, " [%] [ 25 -- 400 ]"},
        {137, "Fronte-retro "},
        {147, "(100,0 - 297,0)"},
        {160, "Avvertimento ! : Questo nome è già esistente.\n\nVolete sovrascrivere la Vostra impostazione ?"},
        {173, "Dot-Tune "},
        {182, "True Type come grafica"},
        {192, "XXX"},
        {196, "XXX"},
        {201, "Impost. front&e-retro ..."},
        {211, "A &dx e quindi in b"},
        {219, "[0,0 - 30,0]"},
        {220, "[0,00 - 1,18]"},
        {232, "[0,0  - 30,0]"},
        {234, "(3,94 - 11,69)"},
        {242, "[0,0  - 30,0]"},
        {248, "Bordo lungo"},
        {260, "10%"},
        {264, "100%"},
        {271, "(3,82 - 8,50)"},
        {272, "(5,51 - 14,01)"},
        {280, "(3.94 - 11.69)"},
        {281, "(5.51 - 11.69) "},
        {289, "(182.0 - 432.0)"},
        {295, "(90.0 - 297.0)"},
        {298, "(5.51 - 17.00)"},
        {300, "Fasc Inc&rociata"},
        {302, "On"},
        {1101, "Auto"},
        {1103, "1° cassetto della carta"},
        {1107, "Cassetto a grande capacità"},
        {1202, "Comune"},
        {1207, "Busta"},
        {1218, "Layout"},
        {1223, "Destinazione carta"},
        {1229, "Alimentazione carta separatore"},
        {1230, "Velmora Laser XXXX"},
        {1232, "Driver Versione V0.1"},
        {1233, "Velmora, Inc."},
        {1234, "Copyright (C) 2007 Norva. Tutti i diritti riservati."},
        {1235, "OK"},
        {1245, "Modifica filigrana"},
        {1253, "Scuro" + std::string(61, ' ') + "Chiaro"},
        {1262, "G&rassetto"},
        {1273, "&Guida"},
        {1275, "N-UP"},
        {1287, "Zoom"},
        {1295, "Inserire un nome valido"},
        {1296, "Duplica nome"},
        {1300, "On"},
        {1305, "Nome impostazione rapida :"},
        {1311, "Impostazione di fronte-retro"},
        {1314, "Dettaglio di foratura"},
        {1400, "Layout"},
        {1404, "Elimina"},
        {1405, "Opzione ingresso"},
        {1411, "Opzione uscita"},
        {1419, "Infor&m. su ..."},
        {1511, "Nessuno"},
        {1522, "URGENTE"},
        {1601, "Vassoio superiore"},
        {1605, "Cassetta della posta ( cassetto 5)"},
        {1606, "200 dpi"},
        {1610, "1200 dpi"},
        {1700, "Off"},
        {1704, "Libro destra aperto"},
        {1710, "Compressione"},
        {1712, "Basso"},
        {2024, "SISTEMA\\ImpostazioneControlloAttuale\\Controllo\\Stampa\\Stampanti\\"},
        {2025, "\\KPT\\VelmoraLaser\\InterfacciaUtente\\Impostazioni"},
        {2028, "\\KPT\\VelmoraLaser\\InterfacciaUtente\\Filigrana"},
        {2030, "3,45"},
        {2033, "279,4"},
        {2034, " \"]"},
        {2035, " mm]"},
        {2051, "Corrispondenza schermo/alta"},
        {2054, "Trasparenza"},
        {3040, "Coronet (WN)"},
        {3045, "Albertus (WN)"},
        {3051, "Clarendon Cd (WN)"},
        {3053,
         "Se selezionate le funzioni che richiedono proporzioni, è necessario selezionare Modo True Type come "
         "\"Scarica come struttura\" e Modo grafica come \"Vettore\".Quando un documento ha un livello di grigio, Modo "
         "grafica deve essere \"Vettore\"."},
        {3061, "8 UP attualmente non è supportato"},
        {3065,
         "Se selezionate le funzioni che richiedono proporzioni, è necessario selezionare Modo True Type come \"Auto\" "
         "oppure come \"Scarica come struttura\" e Modo grafica come \"Vettore\"."},
        {3070, "Avvertimento!"},
        {3071, "Una finestra di dialogo Configurazione stampante è già aperta .Chiuderla e quindi riprovare."},
        {3079, "Le proporz.%superano il limite"},
        {4464, "Filigrana"},
        {6024, "Impostazione di fabbrica"},
        {6029, "Avvertimento! : Questo nome è già esistente.\n\nVolete sovrascrivere la Vostra impostazione ?"},
        {6031, "Avvertimento! : Questo nome è già utilizzato.\n\nInserire un nome differente"},
        {6044, "Risparmio toner:"},
        {6046, "Pre&definito"},
        {6071, "Avvertimento!.\nInserire un nome."},
        {6081, "Norva"},
        {6084, "Half Letter (5,5 x 8,5 \")"},
        {7001, "Letter (8,5 x 11 \")"},
        {7004, "Executive (7,25 x 10,5 \")"},
        {7015, "11x17 (11 x 17 \")"},
        {7016, "F4 (210 x 330 mm)"},
        {7018, "8K (270 x 390 mm)"},
        {7021, "Envelope2 (240 x 332 mm)"},
        {7030, "RISERVATO"},
        {7034, "Senza titolo"},
        {7042, "URGENTE"},
        {7500, "Off"},
        {7505, "16"},
        {7510, "Inattivo"},
        {7523, "Opuscolo su 16K"},
        {7530, "XXX"},
        {7563, "XXX"},
        {10000, "Albertus Extra Bold"},
        {10027, "CourierPS"},
        {10059, "SymbolPS"},
        {10079, "ZapfDingbats"},
        {10080, "Modo grafica"},
        {10087, "Impostazione utente"},
        {10088, "Modo spostamento"},
        {10090, "Impostazione per pinzatura"},
        {10095, "Dettaglio di foratura"},
        {10096, "Da sx a dx"},
        {10106, "Dal &b verso sx"},
        {10108, "Rilegatura sup."},
        {10110, "Rilegat. a dx"},
        {12000, "Annulla"},
        {12005, "Il nome filigrana esiste già!!!"},
        {12008, "La stringa filigrana non può essere vuota!!!"},
        {14464, "Pre&definito"},
        {14465, "Infor&m. su ..."},
        {15000, "MS Mincho"},
        {15003, "MS PGothic"},
    };
    for (const StringCase& c : cases) {
        const auto it = strings().find(c.id);
        ASSERT_NE(it, strings().end()) << "no string " << c.id;
        EXPECT_EQ(Utf8(it->second), c.text) << "string " << c.id;
    }
}

}  // namespace
