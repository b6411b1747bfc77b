/*
 * Draws a script's pictures through the driver's DrvBitBlt. Draw shifts a picture from page to
 * band coordinates, drops it when the band misses it, and otherwise looks up its engine bitmap in
 * m_bitmaps, making one at first use. The destructor frees those bitmaps, so the object has to
 * outlive every driver call that uses them.
 */
#include "image_blit.h"

#include "common/ddi.h"

namespace player {
namespace {

constexpr ROP4 kSourceCopy = 0xCCCC;

// Right and bottom edges are exclusive: a target whose bottom is 0 misses a surface whose top is
// 0.
bool Intersects(const RECTL& a, const RECTL& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

ImageBlits::~ImageBlits() {
    for (auto& [image, bitmap] : m_bitmaps) {
        standin::DeleteImageBitmap(bitmap);
    }
}

bool ImageBlits::Draw(SURFOBJ* pso, const ImageCall& call, LONG bandTop, RECTL surface, std::string& message) {
    const std::string where = "line " + std::to_string(call.line) + ": ";
    if (call.image == nullptr) {
        message = where + "the picture " + call.file + " was not read";
        return false;
    }
    RECTL target{call.x, call.y - bandTop, call.x + call.image->width, call.y - bandTop + call.image->height};
    // A band the picture does not reach gets no call.
    if (!Intersects(target, surface)) {
        return true;
    }
    // The key is the image's address, so the script must keep its images alive as long as this
    // object draws.
    auto it = m_bitmaps.find(call.image.get());
    if (it == m_bitmaps.end()) {
        standin::ImageBitmap bitmap;
        if (!standin::CreateImageBitmap(*call.image, bitmap)) {
            message = where + "no engine bitmap could be made for " + call.file;
            return false;
        }
        it = m_bitmaps.emplace(call.image.get(), bitmap).first;
    }
    auto bitBlt = m_ddi.Get<decltype(&DrvBitBlt)>(INDEX_DrvBitBlt);
    CLIPOBJ clip{};
    clip.iDComplexity = DC_TRIVIAL;
    clip.rclBounds = surface;
    POINTL source{0, 0};
    if (bitBlt == nullptr || !bitBlt(pso, it->second.surface, nullptr, &clip, it->second.xlate, &target, &source,
                                     nullptr, nullptr, nullptr, kSourceCopy)) {
        message = where + "the driver refused DrvBitBlt for the picture " + call.file;
        return false;
    }
    return true;
}

}  // namespace player
