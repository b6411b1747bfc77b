// The pages a printer would print from a PCL5e stream, with the page setup
// each one was printed with, and the PJL settings of the job.
//
// Page ejects, as this model decides them:
// - FF in PCL ejects the page always, marked or not: a driver ends every sheet
//   with FF, blank sheets included.
// - ESC E, the UEL and the end of the stream eject the page only when it is
//   marked; ESC E and the UEL then restore the printer's defaults (every
//   setting below becomes unset).
// - Page size, page length, orientation and paper source (ESC&l#A, #P, #O,
//   #H) eject a marked page before they take effect; ESC&l0H only ejects.
// Duplex, as this model decides it: PJL DUPLEX = ON (or ESC&l1S, ESC&l2S)
// prints the pages on the two sides of sheets in turn, a job (UEL) or a
// reset (ESC E) starting a new sheet. So does a paper source (ESC&l#H, # not
// 0) other than the one in force (none is in force after a reset): the page
// it belongs to goes on the front of a new sheet, and a sheet with only its
// front printed keeps a blank back. The edge the sheet turns over is PJL
// BINDING (LONGEDGE when unset; ESC&l1S long, ESC&l2S short). On a back
// side the printer turns the registration over that edge, so that front and
// back stay in register through the sheet: bound on the long edge it
// negates the left offset, on the short edge the top offset. Both offsets
// are along the sheet's own edges, whatever the orientation.
// A page is marked by printable text (not blanks), raster rows with data, a
// rectangle fill (ESC*c#P), transparent data, and HP-GL/2 that draws (PD with
// points, PA, PR, arcs and Beziers with the pen down, PE with drawn points,
// circles, edges and fills of rectangles, wedges and polygons, labels).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pcl_tokenizer.h"

namespace pclreader {

// The PCL page settings in force; unset when the stream has not set them
// since the last reset.
struct PageSetup {
    std::optional<int> copies;             // ESC&l#X
    std::optional<int> paperSize;          // ESC&l#A, the PCL page-size code
    std::optional<int> orientation;        // ESC&l#O
    std::optional<int> paperSource;        // ESC&l#H
    std::optional<int> leftRegistration;   // ESC&l#U, decipoints
    std::optional<int> topRegistration;    // ESC&l#Z, decipoints
    std::optional<std::string> mediaType;  // ESC&n#Wd<name>

    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// Where a mark lands on its page: the cursor of a rectangle fill (ESC*c#P)
// or of an HP-GL/2 picture frame anchored there (ESC*c0T), with the
// registration the printer applied on that side, in dots of the unit of
// measure (ESC&u#D) along the page's logical axes, the origin being where
// the cursor's origin lies with no registration offset.
struct Placement {
    enum class Kind { Rectangle, PictureFrame };
    Kind kind = Kind::Rectangle;
    double x = 0;
    double y = 0;
    double width = 0;  // rectangles, in dots
    double height = 0;
};

enum class PageEnd { FormFeed, Reset, UniversalExit, SetupChange, EndOfStream };
std::string_view ToString(PageEnd end);

struct Page {
    PageSetup setup;  // as it stood when the page was ejected
    PageEnd end = PageEnd::FormFeed;
    bool marked = false;
    std::size_t firstToken = 0;  // the page's tokens: [firstToken, endToken)
    std::size_t endToken = 0;
    std::size_t ejectOffset = 0;  // of the bytes that ejected it; the stream size at its end
    bool backSide = false;        // printed on the second side of a duplex sheet
    std::vector<Placement> placements;
};

struct PageModel {
    std::vector<Token> tokens;
    std::vector<Error> errors;
    std::vector<LanguageSwitch> languageSwitches;
    std::map<std::string, std::string> pjlSettings;  // "@PJL SET NAME = VALUE", the last value of each name
    std::vector<Page> pages;

    bool ok() const { return errors.empty(); }
};

PageModel ModelPages(TokenStream stream);
PageModel ReadPrintStream(std::span<const std::uint8_t> bytes);
PageModel ReadPrintStream(std::string_view bytes);

}  // namespace pclreader
