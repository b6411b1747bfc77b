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

// The number of glyph handles of the font; with a handle array, the handles
// as well (the array has room for the count). TrueType: handle = glyph index
// 0 .. n - 1. 0 when the engine has none.
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);

// One glyph's bitmap (FO_GLYPHBITS) or outline (FO_PATHOBJ): *ppvGlyph gets
// a GLYPHDATA valid until the next call on the same font object. Bitmaps:
// ptlOrigin is the top left relative to the glyph origin, rows top first of
// (cx + 7) / 8 bytes, most significant bit leftmost; a glyph without ink
// is a blank 1 x 1 bitmap. Outlines: relative to the glyph origin, 28.4, y
// down, one closed subpath per contour, owned by the engine. Returns 1, or
// 0 for an unknown handle, another mode or cGlyph other than 1.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);

// The whole TrueType file (the whole collection for a member), read-only,
// in a block of exactly *pcjFile bytes; valid while the font object lives.
// NULL and size 0 for a font without a TrueType file.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);

// Copies the matrix when pxform is given and returns its class (GX_*);
// DDI_ERROR, nothing written, for a NULL pxo.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);

// Transforms cPoints points. XF_LTOL: POINTL to POINTL; XF_LTOFX: POINTL to
// POINTFIX (28.4). Computed in double from the float matrix and rounded half
// away from zero. FALSE, nothing written, when any result leaves 32 bits,
// for another mode or a missing object.
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// ---- Brushes and colour translations --------------------------------------
// Zeroed engine memory of cj bytes (0 allowed), 16-byte aligned, recorded as
// the brush's realisation and freed with the brush; a second call on one
// brush frees the first block. NULL for a brush the engine did not make.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);

// The brush's realisation: pvRbrush when set; otherwise the engine has the
// brush's driver realise it (DrvRealizeBrush) and returns what that left in
// pvRbrush, NULL when realising failed. A brush without engine state gives
// NULL.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);

// A source colour or index to a device colour 0x00BBGGRR. NULL or XO_TRIVIAL:
// unchanged; XO_TABLE: the table entry, 0 from cEntries on; sources stored
// blue first (24 and 32 bits): red and blue exchanged, the top byte dropped;
// 16-bit 5-5-5 sources: each 5-bit value widened to 8 bits.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);

// Copies min(cPal, palette size) entries of the source palette
// (XO_SRCPALETTE) or the destination palette (XO_DESTPALETTE) as device
// colours and returns the count; 0 when there is no such palette or no pxlo.
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// ---- Clip regions, paths and strings ------------------------------------------

// (Re)starts the walk of the region and returns its number of rectangles.
// CD_RIGHTDOWN and CD_ANY: rows from the top, left to right within a row;
// the other directions mirror that order. DC_TRIVIAL and DC_RECT give one
// rectangle, the bounds. The limit does not cut the count.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);

// Puts up to (cj - 4) / 16 rectangles into arcl and their number into c.
// TRUE: more follow. FALSE comes with the last batch, which may still hold
// rectangles; after the end every call gives FALSE with c = 0.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ENUMRECTS* pv);

// The region as one closed four-line subpath per rectangle, in 28.4, in
// the CD_RIGHTDOWN order; the caller frees it with EngDeletePath. NULL on
// failure.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Frees a path from CLIPOBJ_ppoGetPath. Glyph paths and the other paths
// the engine hands out are its own and must not come here.
void EngDeletePath(PATHOBJ* ppo);

// Restarts the walk of the path.
void PATHOBJ_vEnumStart(PATHOBJ* ppo);

// The next batch of points. A subpath's first batch has PD_BEGINSUBPATH (its
// first point is the start), its last PD_ENDSUBPATH and, when closed,
// PD_CLOSEFIGURE. A PD_BEZIERS batch holds only curve points, three per
// curve, the first curve starting at the previous batch's last point. The
// points stay valid until the next call. TRUE: more follow; FALSE with the
// last batch, and with count 0 after it.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);

// The smallest rectangle holding every point, control points included, the
// largest coordinates in it; all zero for an empty path.
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);

// Restarts the walk of the glyph positions.
void STROBJ_vEnumStart(STROBJ* pstro);

// The next batch of glyph positions. TRUE: more follow; FALSE with the last
// batch, and with count 0 after it; -1 on error (count 0, no batch). A
// batch stays valid until the next call.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
