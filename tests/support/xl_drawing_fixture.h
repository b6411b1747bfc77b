// A PCL XL device on a started page, in vector or raster mode, with the
// engine objects a drawing call takes (brushes, clips, paths, bitmaps and
// translations made through the stand-in and deleted at the end of the
// test), the bytes each call wrote, and the whole job read back by the
// stream decoder at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "pclxl/pdev.h"
#include "pclxl/xl_stream.h"
#include "pclxl/xl_wire.h"
#include "pclxl_decoder.h"
#include "platform/standin.h"

namespace xldraw {

using Bytes = std::vector<BYTE>;

inline Bytes Hex(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<BYTE>(v));
    }
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline std::string HexText(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (BYTE b : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// The absolute points of the path operators of a stream, one list per
// SetCursor, rebuilt from the cursor, the relative point lists and the
// curves' end points (control points included, in order).
struct XlPoint {
    long long x;
    long long y;
    bool operator==(const XlPoint&) const = default;
};

inline std::vector<std::vector<XlPoint>> Subpaths(const xlcheck::Decoded& d) {
    namespace op = vdra::pclxl::op;
    namespace at = vdra::pclxl::attr;
    std::vector<std::vector<XlPoint>> out;
    XlPoint cur{0, 0};
    for (const xlcheck::Operation& o : d.operations) {
        if (o.op == op::SetCursor) {
            const xlcheck::Value* p = o.Get(at::Point);
            cur = XlPoint{p->Int(0), p->Int(1)};
            out.push_back({cur});
            continue;
        }
        if (out.empty()) {
            continue;
        }
        if (o.op == op::LineRelPath && o.Get(at::NumberOfPoints) != nullptr) {
            const std::size_t n = static_cast<std::size_t>(o.Get(at::NumberOfPoints)->Int(0));
            const bool bytes = o.Get(at::PointType)->Int(0) == vdra::pclxl::enums::PointType::eSByte;
            for (std::size_t i = 0; i < n; ++i) {
                long long dx = 0;
                long long dy = 0;
                if (bytes) {
                    dx = static_cast<std::int8_t>(o.data.at(2 * i));
                    dy = static_cast<std::int8_t>(o.data.at(2 * i + 1));
                } else {
                    dx = static_cast<std::int16_t>(o.data.at(4 * i) | (o.data.at(4 * i + 1) << 8));
                    dy = static_cast<std::int16_t>(o.data.at(4 * i + 2) | (o.data.at(4 * i + 3) << 8));
                }
                cur = XlPoint{cur.x + dx, cur.y + dy};
                out.back().push_back(cur);
            }
        } else if (o.op == op::LinePath && o.Get(at::EndPoint) != nullptr) {
            const xlcheck::Value* p = o.Get(at::EndPoint);
            cur = XlPoint{p->Int(0), p->Int(1)};
            out.back().push_back(cur);
        } else if (o.op == op::BezierPath && o.Get(at::EndPoint) != nullptr) {
            for (std::uint16_t id : {at::ControlPoint1, at::ControlPoint2, at::EndPoint}) {
                const xlcheck::Value* p = o.Get(id);
                out.back().push_back(XlPoint{p->Int(0), p->Int(1)});
            }
            cur = out.back().back();
        }
    }
    return out;
}

// Points in 28.4 from whole pixels.
inline POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

class XlDrawingTest : public testsupport::FrameTest {
public:
    void SetUp() override {
        FrameTest::SetUp();
        standin::SetDeviceFunctions(hdev_, ded_);
        user_ = testsupport::DefaultUserDevmode();
        user_.dmPrivate.iGraphicsMode = raster_ ? 1 : 0;
        DHPDEV dhpdev = Enable(&user_.dmPublic);
        ASSERT_NE(dhpdev, nullptr);
        hsurf_ = DrvEnableSurface(dhpdev);
        pso_ = standin::SurfaceObject(hsurf_);
        ASSERT_NE(pso_, nullptr);
        pdev_ = vdra::pclxl::PdevOf(vdra::CoreOf(dhpdev));
        std::u16string name = u"doc";
        ASSERT_TRUE(DrvStartDoc(pso_, name.data(), 1));
        ASSERT_TRUE(DrvStartPage(pso_));
        Written();
    }

    void TearDown() override {
        if (pso_ != nullptr && !ended_) {
            EndJob();
        }
        for (BRUSHOBJ* pbo : brushes_) {
            EXPECT_TRUE(standin::DeleteBrushObject(pbo));
        }
        for (CLIPOBJ* pco : clips_) {
            EXPECT_TRUE(standin::DeleteClipObject(pco));
        }
        for (PATHOBJ* ppo : paths_) {
            EXPECT_TRUE(standin::DeletePathObject(ppo));
        }
        for (XLATEOBJ* pxlo : xlates_) {
            EXPECT_TRUE(standin::DeleteXlateObject(pxlo));
        }
        for (SURFOBJ* pso : bitmaps_) {
            EXPECT_TRUE(standin::DeleteBitmap(pso));
        }
        if (hsurf_ != nullptr) {
            DrvDisableSurface(pdevs_.front());
        }
        standin::ClearDeviceFunctions(hdev_);
        FrameTest::TearDown();
    }

    // Ends the page and the job and reads the whole job back: it must
    // decode cleanly whatever the test drew.
    xlcheck::Decoded EndJob() {
        ended_ = true;
        EXPECT_TRUE(DrvSendPage(pso_));
        EXPECT_TRUE(DrvEndDoc(pso_, 0));
        const std::vector<std::uint8_t>& bytes = standin::JobBytes(job_);
        xlcheck::Decoded d = xlcheck::DecodeJob(bytes);
        EXPECT_TRUE(d.ok()) << d.Report();
        return d;
    }

    // The bytes the calls since the last look wrote.
    Bytes Written() {
        vdra::pclxl::XL_FlushStreamBuffer(pdev_->pStream);
        vdra::pclxl::XL_FlushRouteToPrinter(pdev_->pStream);
        const std::vector<std::uint8_t>& all = standin::JobBytes(job_);
        Bytes fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    // What the calls since the last look wrote, decoded as a fragment.
    xlcheck::Decoded WrittenOps() {
        Bytes bytes = Written();
        xlcheck::Decoded d = xlcheck::DecodeBody(bytes);
        EXPECT_TRUE(d.ok()) << d.Report();
        return d;
    }

    BRUSHOBJ* Solid(ULONG color) {
        standin::BrushConfig config;
        config.iSolidColor = color;
        config.target = pso_;
        return Keep(standin::CreateBrushObject(config));
    }

    BRUSHOBJ* Hatch(ULONG hatch) {
        standin::BrushConfig config;
        config.iHatch = hatch;
        config.target = pso_;
        return Keep(standin::CreateBrushObject(config));
    }

    // A pattern brush of a bitmap and an optional translation.
    BRUSHOBJ* Pattern(SURFOBJ* bits, XLATEOBJ* xlate) {
        standin::BrushConfig config;
        config.iHatch = HS_DDI_MAX;
        config.target = pso_;
        config.pattern = bits;
        config.xlate = xlate;
        return Keep(standin::CreateBrushObject(config));
    }

    CLIPOBJ* Clip(BYTE complexity, RECTL bounds, std::vector<RECTL> rects = {}, bool cacheable = true) {
        standin::ClipConfig config;
        config.iDComplexity = complexity;
        config.rclBounds = bounds;
        config.rects = std::move(rects);
        config.cacheable = cacheable;
        CLIPOBJ* pco = standin::CreateClipObject(config);
        EXPECT_NE(pco, nullptr);
        if (pco != nullptr) {
            clips_.push_back(pco);
        }
        return pco;
    }

    PATHOBJ* Path(const standin::PathObjectConfig& config) {
        PATHOBJ* ppo = standin::CreatePathObject(config);
        EXPECT_NE(ppo, nullptr);
        if (ppo != nullptr) {
            paths_.push_back(ppo);
        }
        return ppo;
    }

    SURFOBJ* Bitmap(SIZEL size, ULONG format, bool topDown = false) {
        SURFOBJ* pso = standin::CreateBitmap(size, format, topDown);
        EXPECT_NE(pso, nullptr);
        if (pso != nullptr) {
            bitmaps_.push_back(pso);
        }
        return pso;
    }

    XLATEOBJ* Table(std::vector<ULONG> table) {
        standin::XlateConfig config;
        config.flXlate = XO_TABLE;
        config.iSrcType = PAL_INDEXED;
        config.table = std::move(table);
        return Xlate(config);
    }

    XLATEOBJ* Xlate(const standin::XlateConfig& config) {
        XLATEOBJ* pxlo = standin::CreateXlateObject(config);
        EXPECT_NE(pxlo, nullptr);
        xlates_.push_back(pxlo);
        return pxlo;
    }

    bool raster_ = false;
    vdra::DRIVER_DEVMODE user_{};
    HSURF hsurf_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    vdra::pclxl::PDEV* pdev_ = nullptr;
    std::size_t seen_ = 0;
    bool ended_ = false;

private:
    BRUSHOBJ* Keep(BRUSHOBJ* pbo) {
        EXPECT_NE(pbo, nullptr);
        if (pbo != nullptr) {
            brushes_.push_back(pbo);
        }
        return pbo;
    }

    std::vector<BRUSHOBJ*> brushes_;
    std::vector<CLIPOBJ*> clips_;
    std::vector<PATHOBJ*> paths_;
    std::vector<XLATEOBJ*> xlates_;
    std::vector<SURFOBJ*> bitmaps_;
};

// The same on a device in raster mode.
class XlBandDrawingTest : public XlDrawingTest {
public:
    void SetUp() override {
        raster_ = true;
        XlDrawingTest::SetUp();
    }
};

}  // namespace xldraw
