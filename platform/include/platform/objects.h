// Accessors of the engine objects that the drivers read through calls
// rather than fields: the font's metrics and transform, and the transform
// itself.
#pragma once

#include "platform/fonts.h"
#include "platform/gdi.h"
#include "platform/types.h"

// The face's metrics: for a device font the record the driver's
// DrvQueryFont gave, for a TrueType font one built from the file. Valid
// while the font object lives; NULL when the engine has none.
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);

// The notional-to-device transform: font units with y up to device pixels
// with y down. NULL when the engine has none.
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);

// Copies the matrix when pxform is given and returns its class (GX_*);
// DDI_ERROR, nothing written, for a NULL pxo.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);

// Transforms cPoints points. XF_LTOL: POINTL to POINTL; XF_LTOFX: POINTL to
// POINTFIX (28.4). Computed in double from the float matrix and rounded half
// away from zero. FALSE, nothing written, when any result leaves 32 bits,
// for another mode or a missing object.
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);
