// Transform objects: a float matrix applied in double, as the engine does.
#include <cmath>
#include <list>

#include "platform/objects.h"
#include "platform/standin.h"

struct XFORMOBJ {
    XFORML matrix;
};

namespace {

std::list<XFORMOBJ>& Transforms() {
    static std::list<XFORMOBJ> transforms;
    return transforms;
}

// One coordinate, scaled by 16 for 28.4 results; false when the rounded
// value is not a 32-bit integer (NaN included).
bool RoundToLong(double value, LONG& out) {
    double rounded = std::round(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        return false;
    }
    out = static_cast<LONG>(rounded);
    return true;
}

bool Apply(const XFORML& m, const POINTL& in, double factor, LONG& x, LONG& y) {
    const double px = in.x;
    const double py = in.y;
    const double tx = static_cast<double>(m.eM11) * px + static_cast<double>(m.eM21) * py + m.eDx;
    const double ty = static_cast<double>(m.eM12) * px + static_cast<double>(m.eM22) * py + m.eDy;
    return RoundToLong(factor * tx, x) && RoundToLong(factor * ty, y);
}

// Exact at the quarter turns, so that a 90-degree baseline reads back as 90
// and not as 89.99.
void CosSin(double degrees, double& c, double& s) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0) {
        a += 360.0;
    }
    constexpr double kQuarterCos[] = {1.0, 0.0, -1.0, 0.0};
    constexpr double kQuarterSin[] = {0.0, 1.0, 0.0, -1.0};
    for (int quarter = 0; quarter < 4; ++quarter) {
        if (a == 90.0 * quarter) {
            c = kQuarterCos[quarter];
            s = kQuarterSin[quarter];
            return;
        }
    }
    const double radians = a * (std::acos(-1.0) / 180.0);
    c = std::cos(radians);
    s = std::sin(radians);
}

}  // namespace

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    if (pxo == nullptr) {
        return DDI_ERROR;
    }
    const XFORML& m = pxo->matrix;
    if (pxform != nullptr) {
        *pxform = m;
    }
    const bool noTranslation = m.eDx == 0.0f && m.eDy == 0.0f;
    if (m.eM12 != 0.0f || m.eM21 != 0.0f) {
        return GX_GENERAL;
    }
    if (m.eM11 == 1.0f && m.eM22 == 1.0f) {
        return noTranslation ? GX_IDENTITY : GX_OFFSET;
    }
    return GX_SCALE;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    if (pxo == nullptr || (iMode != XF_LTOL && iMode != XF_LTOFX)) {
        return FALSE;
    }
    if (cPoints == 0) {
        return TRUE;
    }
    if (pvIn == nullptr || pvOut == nullptr) {
        return FALSE;
    }
    const double factor = iMode == XF_LTOFX ? 16.0 : 1.0;
    const auto* in = static_cast<const POINTL*>(pvIn);
    LONG x = 0;
    LONG y = 0;
    // Every point is checked before any is written; input and output may be
    // the same array.
    for (ULONG i = 0; i < cPoints; ++i) {
        if (!Apply(pxo->matrix, in[i], factor, x, y)) {
            return FALSE;
        }
    }
    for (ULONG i = 0; i < cPoints; ++i) {
        Apply(pxo->matrix, in[i], factor, x, y);
        if (iMode == XF_LTOFX) {
            static_cast<POINTFIX*>(pvOut)[i] = POINTFIX{x, y};
        } else {
            static_cast<POINTL*>(pvOut)[i] = POINTL{x, y};
        }
    }
    return TRUE;
}

namespace standin {

XFORMOBJ* CreateXformObject(const XFORML& matrix) {
    Transforms().push_back(XFORMOBJ{matrix});
    return &Transforms().back();
}

bool DeleteXformObject(XFORMOBJ* pxo) {
    auto& transforms = Transforms();
    for (auto it = transforms.begin(); it != transforms.end(); ++it) {
        if (&*it == pxo) {
            transforms.erase(it);
            return true;
        }
    }
    return false;
}

XFORML FontTransform(double scale, double angleDegrees) {
    double c = 0.0;
    double s = 0.0;
    CosSin(angleDegrees, c, s);
    // Adding 0.0 turns a negative zero into a plain one.
    auto entry = [](double v) { return static_cast<FLOATL>(v + 0.0); };
    return XFORML{entry(scale * c), entry(-scale * s), entry(-scale * s), entry(-scale * c), 0.0f, 0.0f};
}

long LiveXformObjects() { return static_cast<long>(Transforms().size()); }

}  // namespace standin
