// The enhanced metafile records. Each is read through the record's checked reader; a count is
// trusted only as far as the record holds its entries, and bitmaps only where their header and
// rows lie inside the record.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/byte_order.h"
#include "framework/metafile_player_internal.h"

namespace lumora_meta {

namespace {

// Record type numbers the player recognises. Record dispatches on them, and any type not listed
// falls to its default case and draws nothing.
enum : uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44,
    EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_CREATEPALETTE = 49, EMR_LINETO = 54, EMR_ARCTO = 55,
    EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70, EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77, EMR_MASKBLT = 78, EMR_PLGBLT = 79, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
};

// The high bit of a SELECTOBJECT index marks a stock object. Select strips that bit and picks the
// object by the remaining number instead of looking in D.Objects.
constexpr uint32_t kStock = 0x80000000u;

// The size of a record's fixed fields (0: no fixed part beyond type and size); shorter records are
// skipped.
uint32_t FixedSize(uint32_t type) {
    // Play calls Record only when a record's size is at least this value, so a record too short
    // for its type's fixed fields is skipped whole; for example, a 20-byte RECTANGLE record is
    // never read with its bottom edge missing. Types returning 0 get no such check and rely on the
    // reader's own bounds checks.
    switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYDRAW: case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: case EMR_POLYDRAW16: return 28;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: return 32;
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETVIEWPORTORGEX:
    case EMR_OFFSETCLIPRGN: case EMR_MOVETOEX: case EMR_LINETO: return 16;
    case EMR_SETPIXELV: return 20;
    case EMR_SETMAPMODE: case EMR_SETBKMODE: case EMR_SETPOLYFILLMODE: case EMR_SETROP2: case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN: case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR: case EMR_RESTOREDC: case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT: case EMR_SETARCDIRECTION: case EMR_SELECTCLIPPATH: case EMR_CREATEPALETTE: return 12;
    case EMR_EXCLUDECLIPRECT: case EMR_INTERSECTCLIPRECT: case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX:
    case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_CREATEBRUSHINDIRECT: return 24;
    case EMR_SETWORLDTRANSFORM: case EMR_ROUNDRECT: case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_FILLRGN: return 32;
    case EMR_MODIFYWORLDTRANSFORM: return 36;
    case EMR_CREATEPEN: case EMR_ANGLEARC: case EMR_PAINTRGN: case EMR_INVERTRGN: return 28;
    case EMR_ARC: case EMR_ARCTO: case EMR_CHORD: case EMR_PIE: return 40;
    case EMR_EXTSELECTCLIPRGN: return 16;
    case EMR_EXTCREATEPEN: return 52;
    case EMR_EXTCREATEFONTINDIRECTW: return 104;
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: return 76;
    case EMR_SETDIBITSTODEVICE: return 76;
    case EMR_STRETCHDIBITS: return 80;
    case EMR_BITBLT: return 100;
    case EMR_STRETCHBLT: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT: return 108;
    case EMR_MASKBLT: return 128;
    case EMR_GRADIENTFILL: return 36;
    default: return 0;
    }
}

// Turns one enhanced metafile into calls on a TMetaDevice: Play walks the records and Record maps
// each to device calls. The object table and the drawing state live in D, not in the player, so
// objects stored by one record are found by later SELECTOBJECT and FILLRGN records.
class TEmfPlayer {
public:
    // Keeps a reference to d, so the device must outlive the player.
    explicit TEmfPlayer(TMetaDevice& d) : D(d) {}
    bool Play(const uint8_t* data, size_t size);

private:
    void Record(uint32_t type, TRecord& r);
    // Pt32 reads two signed 32-bit values at at and at+4 as x and y. Pt16 reads two signed 16-bit
    // values, for the 16-bit record forms.
    TPointD Pt32(TRecord& r, uint64_t at) { return {double(r.I32(at)), double(r.I32(at + 4))}; }
    TPointD Pt16(TRecord& r, uint64_t at) { return {double(r.I16(at)), double(r.I16(at + 2))}; }
    // The count at CountAt and that many points from PointsAt, or none when the record is short.
    std::vector<TPointD> Points(TRecord& r, uint64_t countAt, uint64_t pointsAt, bool small);
    std::vector<std::vector<TPointD>> PolyPoints(TRecord& r, bool small);
    TMetaObject* Object(uint32_t index);
    void Store(uint32_t index, TMetaObject o);
    void Select(uint32_t index);
    bool Region(TRecord& r, uint64_t sizeAt, uint64_t dataAt, std::vector<TRect>& rects);
    bool Dib(TRecord& r, uint64_t offBmi, uint64_t offBits, TDecodedDib& dib);
    void Text(TRecord& r, bool wide);
    void Gradient(TRecord& r);

    TMetaDevice& D;
};

// The whole point block must lie in the record before any point is read: 4 bytes each in the
// 16-bit form, 8 otherwise, so a count of 3 in a POLYLINE16 needs 12 bytes at pointsAt. n*each is
// formed in 64 bits, so even a count of 2^32-1 times 8 does not wrap. A zero count or a short
// record gives an empty list.
std::vector<TPointD> TEmfPlayer::Points(TRecord& r, uint64_t countAt, uint64_t pointsAt, bool small) {
    const uint64_t n = r.U32(countAt), each = small ? 4 : 8;
    std::vector<TPointD> pts;
    if (n == 0 || !r.Has(pointsAt, n * each)) return pts;
    pts.reserve(size_t(n));
    for (uint64_t i = 0; i < n; ++i) pts.push_back(small ? Pt16(r, pointsAt + i * 4) : Pt32(r, pointsAt + i * 8));
    return pts;
}

// Layout: the figure count is at 24, the total point count at 28, one count per figure from 32,
// then all points packed after the counts. Each figure must fit in what is left of the total. For
// example, 2 figures with total 5 and counts 3 and 3: the second asks for 3 with only 2 left, so
// the whole result is empty, not a partial shape.
std::vector<std::vector<TPointD>> TEmfPlayer::PolyPoints(TRecord& r, bool small) {
    const uint64_t polys = r.U32(24), total = r.U32(28), each = small ? 4 : 8;
    std::vector<std::vector<TPointD>> all;
    if (!r.Has(32, polys * 4)) return all;
    uint64_t at = 32 + polys * 4, used = 0;
    if (!r.Has(at, total * each)) return all;
    for (uint64_t k = 0; k < polys; ++k) {
        const uint64_t n = r.U32(32 + 4 * k);
        if (n > total - used) return {};
        used += n;
        std::vector<TPointD> pts;
        pts.reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i, at += each) pts.push_back(small ? Pt16(r, at) : Pt32(r, at));
        all.push_back(std::move(pts));
    }
    return all;
}

// Returns the table slot itself, or null for index 0, an index past the table (sized from the
// header in Play) or an Empty slot. The pointer is into D.Objects, so it is valid only until that
// vector is resized.
TMetaObject* TEmfPlayer::Object(uint32_t index) {
    if (index == 0 || index >= D.Objects.size() || D.Objects[index].Kind == TMetaObject::Kind::Empty) return nullptr;
    return &D.Objects[index];
}

// Creation and DELETEOBJECT records come through here. Indexes at or beyond the header's handle
// count are dropped silently, so they neither create nor delete anything.
void TEmfPlayer::Store(uint32_t index, TMetaObject o) {
    // Index 0 stands for the metafile itself.
    if (index == 0 || index >= D.Objects.size()) return;
    D.Objects[index] = std::move(o);
}

// Selecting copies the object into the current state instead of referring to it, so deleting or
// replacing the slot afterwards leaves the selection as it was. Each selection takes a new Serial
// from D.NextSerial, even when the same object is selected again.
void TEmfPlayer::Select(uint32_t index) {
    TMetaState& st = D.St;
    // Stock numbers up to NULL_BRUSH and 18 become brushes; WHITE_PEN, BLACK_PEN, NULL_PEN and 19
    // become pens; the font range becomes a 12-unit Arial font. Any other stock number changes
    // nothing.
    if (index & kStock) {
        const uint32_t s = index & ~kStock;
        if (s <= NULL_BRUSH || s == 18) {
            static const COLORREF greys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            st.Brush = TMetaBrush{};
            st.Brush.Style = s == NULL_BRUSH ? BS_NULL : BS_SOLID;
            // Numbers 0 to 4 take their grey from the table, from white at 0 to black at 4. Every
            // other brush number here, NULL_BRUSH and 18 included, gets white, with NULL_BRUSH
            // marked BS_NULL.
            st.Brush.Color = s < 5 ? greys[s] : 0xFFFFFF;
            st.Brush.Serial = D.NextSerial++;
        } else if (s == WHITE_PEN || s == BLACK_PEN || s == NULL_PEN || s == 19) {
            st.Pen = TMetaPen{};
            st.Pen.Style = s == NULL_PEN ? PS_NULL : PS_SOLID;
            // Only WHITE_PEN is white; BLACK_PEN, NULL_PEN and 19 get black.
            st.Pen.Color = s == WHITE_PEN ? 0xFFFFFF : 0;
            st.Pen.Serial = D.NextSerial++;
        } else if (s >= OEM_FIXED_FONT && s <= DEFAULT_GUI_FONT) {
            st.Font = TMetaFont{};
            std::strcpy(st.Font.Font.lfFaceName, "Arial");
            st.Font.Font.lfHeight = 12;
            st.Font.Serial = D.NextSerial++;
        }
        return;
    }
    TMetaObject* o = Object(index);
    if (!o) return;
    // Kinds other than pen, brush and font, such as the Other slot a palette occupies, leave the
    // state unchanged.
    if (o->Kind == TMetaObject::Kind::Pen) st.Pen = o->Pen, st.Pen.Serial = D.NextSerial++;
    else if (o->Kind == TMetaObject::Kind::Brush) st.Brush = o->Brush, st.Brush.Serial = D.NextSerial++;
    else if (o->Kind == TMetaObject::Kind::Font) st.Font = o->Font, st.Font.Serial = D.NextSerial++;
}

// The region data at dataAt starts with a 32-byte header whose field at dataAt+8 is the rectangle
// count, followed by 16-byte rectangles. The byte size at sizeAt must cover the header, and the
// count must fit in what follows; a size of 64 allows at most (64-32)/16 = 2 rectangles. On false,
// callers skip the record.
bool TEmfPlayer::Region(TRecord& r, uint64_t sizeAt, uint64_t dataAt, std::vector<TRect>& rects) {
    const uint64_t bytes = r.U32(sizeAt);
    if (bytes < 32 || !r.Has(dataAt, bytes)) return false;
    const uint64_t n = r.U32(dataAt + 8);
    if (n > (bytes - 32) / 16) return false;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t at = dataAt + 32 + 16 * i;
        rects.emplace_back(r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12));
    }
    return !r.Bad();
}

// offAt holds the bitmap header's offset and size, and bitsAt holds the bits' offset and size.
// Both ranges must lie in the record, and the header must be non-empty. A zero bit size reaches
// DecodeDib as a null pointer with size 0.
bool TEmfPlayer::Dib(TRecord& r, uint64_t offAt, uint64_t bitsAt, TDecodedDib& dib) {
    const uint64_t offBmi = r.U32(offAt), cbBmi = r.U32(offAt + 4);
    const uint64_t offBits = r.U32(bitsAt), cbBits = r.U32(bitsAt + 4);
    if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return false;
    return DecodeDib(r.At(offBmi, cbBmi), size_t(cbBmi), cbBits ? r.At(offBits, cbBits) : nullptr, size_t(cbBits),
                     dib) &&
           !r.Bad();
}

// The fixed fields are read first, and any failed read ends the record. The string is read only
// when the count is non-zero and the glyph-index option is clear. A string lying outside the
// record drops the whole record, opaque box included.
void TEmfPlayer::Text(TRecord& r, bool wide) {
    // The text record: reference point, count, where the text is, options, rectangle, advances.
    const TPointD at = Pt32(r, 36);
    const uint64_t n = r.U32(44), offString = r.U32(48);
    const UINT options = r.U32(52);
    const TRect rect(r.I32(56), r.I32(60), r.I32(64), r.I32(68));
    const uint64_t offDx = r.U32(72);
    if (r.Bad()) return;
    // Glyph indexes name no characters; the opaque box is still drawn.
    const bool glyphs = (options & 0x10) != 0;
    std::string text;
    if (n > 0 && !glyphs) {
        // Wide strings take 2 bytes per character, so a count of 5 needs 10 bytes at offString.
        const uint8_t* p = r.At(offString, n * (wide ? 2 : 1));
        if (!p) return;
        text = wide ? Utf16ToUtf8(p, size_t(n)) : Latin1ToUtf8(p, size_t(n));
    }
    std::vector<double> dx;
    // Advances are used only when all n entries lie in the record. Otherwise dx stays empty and
    // D.Text gets no advances.
    if (!glyphs && offDx && r.Has(offDx, n * 4))
        for (uint64_t i = 0; i < n; ++i) dx.push_back(r.I32(offDx + 4 * i));
    // The rectangle counts only with the opaque or clipped option and a positive width and height;
    // left 10 with right 10 gives no rectangle even with ETO_OPAQUE.
    const bool hasRect =
        (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0 && rect.Right > rect.Left && rect.Bottom > rect.Top;
    // A record without text is still sent when it has an opaque rectangle to fill; otherwise
    // nothing is drawn.
    if (text.empty() && !(hasRect && (options & ETO_OPAQUE))) return;
    D.Text(at, text, options, hasRect ? &rect : nullptr, true, dx.empty() ? nullptr : &dx);
}

// Vertices are 16 bytes each from offset 36: a point, then three 16-bit colour channels divided by
// 256, so 0xFF00 gives 255. Index entries follow the vertices: 12 bytes per triangle in mode 2, 8
// per rectangle otherwise. The brush and pen are swapped for each piece and restored, so only
// their Serials differ afterwards.
void TEmfPlayer::Gradient(TRecord& r) {
    // Rectangles (modes 0 and 1) are shaded in bands; triangles are filled with their mean colour.
    const uint64_t nVer = r.U32(24), nTri = r.U32(28);
    const uint32_t mode = r.U32(32);
    if (!r.Has(36, nVer * 16)) return;
    struct TVertex {
        TPointD P;
        double C[3];
    };
    std::vector<TVertex> v;
    for (uint64_t i = 0; i < nVer; ++i) {
        const uint64_t at = 36 + 16 * i;
        v.push_back({Pt32(r, at), {r.U16(at + 8) / 256.0, r.U16(at + 10) / 256.0, r.U16(at + 12) / 256.0}});
    }
    const uint64_t idxAt = 36 + nVer * 16, each = mode == 2 ? 12 : 8;
    // More than 4096 index entries, or entries running past the record, drop the whole fill.
    if (nTri > 4096 || !r.Has(idxAt, nTri * each)) return;
    const TMetaBrush saved = D.St.Brush;
    // Each piece is filled with a solid brush of the given colour and a null pen, so no outline
    // shows between bands. The caller's pen is put back straight after, with a new Serial.
    auto fill = [&](const std::vector<TPointD>& poly, const double* c) {
        TMetaBrush b;
        b.Color = RGB(BYTE(std::clamp(c[0], 0.0, 255.0)), BYTE(std::clamp(c[1], 0.0, 255.0)),
                      BYTE(std::clamp(c[2], 0.0, 255.0)));
        b.Serial = D.NextSerial++;
        D.St.Brush = b;
        const TMetaPen pen = D.St.Pen;
        D.St.Pen = TMetaPen{};
        D.St.Pen.Style = PS_NULL;
        D.St.Pen.Serial = D.NextSerial++;
        D.Polygons({poly});
        D.St.Pen = pen;
        D.St.Pen.Serial = D.NextSerial++;
    };
    for (uint64_t k = 0; k < nTri; ++k) {
        const uint64_t at = idxAt + k * each;
        const uint32_t a = r.U32(at), b = r.U32(at + 4), c = mode == 2 ? r.U32(at + 8) : 0;
        // An entry naming a vertex past the list is skipped. For rectangles, c stays 0, which
        // passes whenever any vertex exists.
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        if (mode == 2) {
            double mean[3];
            for (int i = 0; i < 3; ++i) mean[i] = (v[a].C[i] + v[b].C[i] + v[c].C[i]) / 3;
            fill({v[a].P, v[b].P, v[c].P}, mean);
            continue;
        }
        // p and q are the rectangle's opposite corners. Mode 0 shades along x; any other
        // non-triangle mode shades along y.
        const TPointD p = v[a].P, q = v[b].P;
        const bool horizontal = mode == 0;
        // A band for each output pixel along the shading, at most: more would not show.
        const TPointD from = D.Out(p), to = D.Out(horizontal ? TPointD{q.X, p.Y} : TPointD{p.X, q.Y});
        // The band count is the shading's length in output pixels, kept between 1 and a cap that
        // shares 4096 bands among the entries, at most 256 each. With 8 entries the cap is
        // min(256, 512) = 256; with 4096 entries it is 1. A length of 100.7 gives 100 bands, and a
        // non-finite length counts as 1.
        const double span = std::hypot(to.X - from.X, to.Y - from.Y);
        const double len = std::isfinite(span) ? span : 1;
        const double most = double(std::max<uint64_t>(1, std::min<uint64_t>(256, 4096 / std::max<uint64_t>(1, nTri))));
        const int bands = int(std::clamp(len, 1.0, most));
        for (int i = 0; i < bands; ++i) {
            // Each band covers t0 to t1 of the span and takes the colour interpolated at its
            // middle. With 4 bands, the second spans 0.25 to 0.5 and uses 0.375 of the way from
            // a's colour to b's.
            const double t0 = double(i) / bands, t1 = double(i + 1) / bands, tm = (t0 + t1) / 2;
            double col[3];
            for (int j = 0; j < 3; ++j) col[j] = v[a].C[j] + (v[b].C[j] - v[a].C[j]) * tm;
            TPointD a0 = p, b0 = q;
            if (horizontal) a0.X = p.X + (q.X - p.X) * t0, b0.X = p.X + (q.X - p.X) * t1;
            else a0.Y = p.Y + (q.Y - p.Y) * t0, b0.Y = p.Y + (q.Y - p.Y) * t1;
            fill({a0, {b0.X, a0.Y}, b0, {a0.X, b0.Y}}, col);
        }
    }
    // Puts back the brush selected before the record, with a fresh Serial.
    D.St.Brush = saved;
    D.St.Brush.Serial = D.NextSerial++;
}

// Dispatches one record whose size already passed FixedSize. A read past the record's end marks r
// Bad. The pen, brush and font creation cases check that mark before storing, so a truncated
// record of those kinds leaves its table slot as it was.
void TEmfPlayer::Record(uint32_t type, TRecord& r) {
    TMetaState& st = D.St;
    switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: D.Bezier(Points(r, 24, 28, type == EMR_POLYBEZIER16), false); break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: D.Bezier(Points(r, 24, 28, type == EMR_POLYBEZIERTO16), true); break;
    case EMR_POLYGON:
    case EMR_POLYGON16: {
        std::vector<TPointD> pts = Points(r, 24, 28, type == EMR_POLYGON16);
        // Empty point lists are filtered here. The bezier, poly-to and poly-poly cases pass even
        // an empty result to D.
        if (!pts.empty()) D.Polygons({pts});
        break;
    }
    case EMR_POLYLINE:
    case EMR_POLYLINE16: {
        std::vector<TPointD> pts = Points(r, 24, 28, type == EMR_POLYLINE16);
        if (!pts.empty()) D.Polylines({pts});
        break;
    }
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: D.Polyline(Points(r, 24, 28, type == EMR_POLYLINETO16), true); break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16: D.Polylines(PolyPoints(r, type == EMR_POLYPOLYLINE16)); break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: D.Polygons(PolyPoints(r, type == EMR_POLYPOLYGON16)); break;
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
        const bool small = type == EMR_POLYDRAW16;
        std::vector<TPointD> pts = Points(r, 24, 28, small);
        // One type byte per point follows the points. The offset uses the number of points
        // actually read, so when none were read the loop below does not run.
        const uint8_t* types = r.At(28 + pts.size() * (small ? 4 : 8), pts.size());
        if (!types) break;
        for (size_t i = 0; i < pts.size(); ++i) {
            // Within a type byte, 0x06 moves to the point and 0x04 draws a bezier through it and
            // the next two points; anything else draws a line. A 0x04 with fewer than three points
            // left is drawn as a line to that point.
            const uint8_t t = types[i] & 0x06;
            if (t == 0x06) D.MoveTo(pts[i]);
            else if (t == 0x04 && i + 2 < pts.size()) {
                D.Bezier({pts[i], pts[i + 1], pts[i + 2]}, true);
                i += 2;
            } else D.LineTo(pts[i]);
            // After a bezier, i is at its last point, so the close flag comes from that point's
            // type byte.
            if (types[i] & 0x01) D.CloseFigure();
        }
        break;
    }
    case EMR_SETWINDOWEXTEX:
        st.WinExt = Pt32(r, 8);
        D.TransformChanged();
        break;
    case EMR_SETWINDOWORGEX:
        st.WinOrg = Pt32(r, 8);
        D.TransformChanged();
        break;
    case EMR_SETVIEWPORTEXTEX:
        st.VpExt = Pt32(r, 8);
        D.TransformChanged();
        break;
    case EMR_SETVIEWPORTORGEX:
        st.VpOrg = Pt32(r, 8);
        D.TransformChanged();
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        // The chosen extent is multiplied by numerator over denominator on each axis, so an extent
        // of 200 with 3/4 becomes 150. A zero denominator leaves the extent untouched and calls no
        // TransformChanged.
        const double xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
        if (xd == 0 || yd == 0) break;
        TPointD& e = type == EMR_SCALEVIEWPORTEXTEX ? st.VpExt : st.WinExt;
        e.X = e.X * xn / xd;
        e.Y = e.Y * yn / yd;
        D.TransformChanged();
        break;
    }
    case EMR_SETMAPMODE: {
        const int m = int(r.U32(8));
        // A map mode outside MM_TEXT to MM_ANISOTROPIC keeps the current one, though
        // TransformChanged is still called.
        if (m >= MM_TEXT && m <= MM_ANISOTROPIC) st.MapMode = m;
        D.TransformChanged();
        break;
    }
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        TAffine x;
        x.A = r.F32(8), x.B = r.F32(12), x.C = r.F32(16), x.D = r.F32(20), x.E = r.F32(24), x.F = r.F32(28);
        // SETWORLDTRANSFORM is handled as mode 4, which replaces the transform. For
        // MODIFYWORLDTRANSFORM, mode 1 resets to identity and ignores x, mode 2 applies x before
        // the current transform and mode 3 after it. Any other mode leaves it unchanged.
        const uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32(32);
        if (r.Bad()) break;
        if (mode == 1) st.World = TAffine{};
        else if (mode == 2) st.World = x.Then(st.World);
        else if (mode == 3) st.World = st.World.Then(x);
        else if (mode == 4) st.World = x;
        D.TransformChanged();
        break;
    }
    case EMR_SETPIXELV: D.SetPixel(Pt32(r, 8), r.U32(16)); break;
    // Each of these takes one recognised value and maps every other value to the alternative:
    // anything but TRANSPARENT gives OPAQUE, and anything but WINDING gives ALTERNATE.
    case EMR_SETBKMODE: st.BkMode = r.U32(8) == TRANSPARENT ? TRANSPARENT : OPAQUE; break;
    case EMR_SETPOLYFILLMODE: st.FillMode = r.U32(8) == WINDING ? WINDING : ALTERNATE; break;
    // Out-of-range raster ops and stretch modes are clamped into range instead of rejected, so a
    // ROP2 of 0 becomes R2_BLACK.
    case EMR_SETROP2: st.Rop2 = std::clamp<int>(int(r.U32(8)), R2_BLACK, R2_WHITE); break;
    case EMR_SETSTRETCHBLTMODE: st.StretchMode = std::clamp<int>(int(r.U32(8)), BLACKONWHITE, HALFTONE); break;
    case EMR_SETTEXTALIGN: st.TextAlign = r.U32(8) & 0x1F; break;
    // Colours keep only their low 24 bits.
    case EMR_SETTEXTCOLOR: st.Text = r.U32(8) & 0xFFFFFF; break;
    case EMR_SETBKCOLOR: st.Bk = r.U32(8) & 0xFFFFFF; break;
    case EMR_SETARCDIRECTION: st.ArcDirection = r.U32(8) == AD_CLOCKWISE ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE; break;
    case EMR_MOVETOEX: D.MoveTo(Pt32(r, 8)); break;
    case EMR_LINETO: D.LineTo(Pt32(r, 8)); break;
    case EMR_OFFSETCLIPRGN: D.OffsetClip(Pt32(r, 8)); break;
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
        // Both clip-rectangle records share one call; the last argument tells exclusion from
        // intersection.
        D.IntersectClip(Pt32(r, 8), Pt32(r, 16), type == EMR_EXCLUDECLIPRECT);
        break;
    case EMR_SAVEDC: D.SaveState(); break;
    case EMR_RESTOREDC: D.RestoreState(r.I32(8)); break;
    case EMR_SELECTOBJECT: Select(r.U32(8)); break;
    // Deleting puts a default-constructed object in the slot; whatever is already selected keeps
    // its own copy.
    case EMR_DELETEOBJECT: Store(r.U32(8), TMetaObject{}); break;
    case EMR_CREATEPEN: {
        TMetaObject o;
        o.Kind = TMetaObject::Kind::Pen;
        // Only the style, end-cap and join bits are kept, and a style kind past PS_INSIDEFRAME
        // becomes solid. The width is taken as its absolute value, so -3 gives 3.
        o.Pen.Style = r.U32(12) & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK);
        if ((o.Pen.Style & PS_STYLE_MASK) > PS_INSIDEFRAME) o.Pen.Style = PS_SOLID;
        o.Pen.Width = std::abs(double(r.I32(16)));
        o.Pen.Color = r.U32(24) & 0xFFFFFF;
        if (!r.Bad()) Store(r.U32(8), std::move(o));
        break;
    }
    case EMR_EXTCREATEPEN: {
        TMetaObject o;
        o.Kind = TMetaObject::Kind::Pen;
        const uint32_t style = r.U32(28);
        // Width is read only for geometric pens; cosmetic pens get 0. PS_ALTERNATE becomes dots,
        // unknown kinds become solid, and a pen whose brush style is BS_NULL becomes PS_NULL.
        const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
        o.Pen.Style = style & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK);
        const DWORD kind = o.Pen.Style & PS_STYLE_MASK;
        if (kind > PS_ALTERNATE) o.Pen.Style = (o.Pen.Style & ~PS_STYLE_MASK) | PS_SOLID;
        if (kind == PS_ALTERNATE) o.Pen.Style = (o.Pen.Style & ~PS_STYLE_MASK) | PS_DOT;
        o.Pen.Width = geometric ? double(r.U32(32)) : 0;
        if (r.U32(36) == BS_NULL) o.Pen.Style = PS_NULL;
        o.Pen.Color = r.U32(40) & 0xFFFFFF;
        const uint64_t n = r.U32(48);
        // A user style takes 1 to 16 dash entries from offset 52, all inside the record. With
        // none, the style kind is cleared to 0, PS_SOLID.
        if (kind == PS_USERSTYLE && n > 0 && n <= 16 && r.Has(52, n * 4))
            for (uint64_t i = 0; i < n; ++i) o.Pen.Dashes.push_back(r.U32(52 + 4 * i));
        if (kind == PS_USERSTYLE && o.Pen.Dashes.empty()) o.Pen.Style &= ~PS_STYLE_MASK;
        if (!r.Bad()) Store(r.U32(8), std::move(o));
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        TMetaObject o;
        o.Kind = TMetaObject::Kind::Brush;
        const uint32_t style = r.U32(12);
        // Any style but BS_NULL or BS_HATCHED becomes solid, and hatch numbers above HS_DIAGCROSS
        // are capped to it.
        o.Brush.Style = style == BS_NULL ? BS_NULL : style == BS_HATCHED ? BS_HATCHED : BS_SOLID;
        o.Brush.Color = r.U32(16) & 0xFFFFFF;
        o.Brush.Hatch = int(std::min<uint32_t>(r.U32(20), HS_DIAGCROSS));
        if (!r.Bad()) Store(r.U32(8), std::move(o));
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        TMetaObject o;
        o.Kind = TMetaObject::Kind::Brush;
        // If the bitmap cannot be decoded, the slot still gets a brush with TMetaBrush's default
        // style and a mid-grey colour. Later selections of this index therefore find a brush.
        o.Brush.Color = 0x808080;
        TDecodedDib dib;
        if (Dib(r, 16, 24, dib)) {
            auto pat = std::make_shared<TPattern>();
            pat->Width = dib.Width;
            pat->Height = dib.Height;
            pat->Pixels = std::move(dib.Pixels);
            // The top byte of each pattern pixel is cleared, keeping only colour.
            for (uint32_t& c : pat->Pixels) c &= 0xFFFFFF;
            o.Brush.Style = BS_PATTERN;
            o.Brush.Pattern = std::move(pat);
        }
        Store(r.U32(8), std::move(o));
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        TMetaObject o;
        o.Kind = TMetaObject::Kind::Font;
        LOGFONT& lf = o.Font.Font;
        // Size and weight are clamped to fixed ranges. Angles are reduced with C++ %, which keeps
        // the sign, so -3700 becomes -100.
        lf.lfHeight = std::clamp(r.I32(12), -100000, 100000);
        lf.lfWidth = std::clamp(r.I32(16), 0, 100000);
        lf.lfEscapement = r.I32(20) % 3600;
        lf.lfOrientation = r.I32(24) % 3600;
        lf.lfWeight = std::clamp(r.I32(28), 0, 1000);
        lf.lfItalic = r.U8(32);
        lf.lfUnderline = r.U8(33);
        lf.lfStrikeOut = r.U8(34);
        lf.lfCharSet = r.U8(35);
        lf.lfPitchAndFamily = r.U8(39);
        // The face name is 32 UTF-16 units (64 bytes); its UTF-8 form is cut to LF_FACESIZE - 1
        // bytes. A record too short for it keeps TMetaFont's default face.
        if (r.Has(40, 64)) {
            const std::string face = Utf16ToUtf8(r.At(40, 64), 32);
            std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        }
        if (!r.Bad()) Store(r.U32(8), std::move(o));
        break;
    }
    case EMR_CREATEPALETTE: {
        TMetaObject o;
        // A palette only occupies its table slot; no colours are read, and Select ignores the
        // Other kind.
        o.Kind = TMetaObject::Kind::Other;
        Store(r.U32(8), std::move(o));
        break;
    }
    // Arguments are the centre, the radius (unsigned), and the start and sweep angles as 32-bit
    // floats.
    case EMR_ANGLEARC: D.AngleArc(Pt32(r, 8), r.U32(16), r.F32(20), r.F32(24)); break;
    case EMR_ELLIPSE: D.Ellipse(Pt32(r, 8), Pt32(r, 16)); break;
    case EMR_RECTANGLE: D.Rectangle(Pt32(r, 8), Pt32(r, 16)); break;
    case EMR_ROUNDRECT: D.RoundRect(Pt32(r, 8), Pt32(r, 16), r.I32(24), r.I32(28)); break;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
        const TArcKind k = type == EMR_ARC     ? TArcKind::Arc
                           : type == EMR_ARCTO ? TArcKind::ArcTo
                           : type == EMR_CHORD ? TArcKind::Chord
                                               : TArcKind::Pie;
        D.Arc(k, Pt32(r, 8), Pt32(r, 16), Pt32(r, 24), Pt32(r, 32));
        break;
    }
    case EMR_BEGINPATH: D.BeginPath(); break;
    case EMR_ENDPATH: D.EndPath(); break;
    case EMR_CLOSEFIGURE: D.CloseFigure(); break;
    case EMR_FILLPATH: D.FillPath(); break;
    case EMR_STROKEPATH: D.StrokePath(); break;
    case EMR_STROKEANDFILLPATH: D.StrokeAndFillPath(); break;
    case EMR_ABORTPATH: D.AbortPath(); break;
    case EMR_SELECTCLIPPATH: D.SelectClipPath(int(r.U32(8))); break;
    case EMR_EXTSELECTCLIPRGN: {
        const int mode = int(r.U32(12));
        std::vector<TRect> rects;
        // A region size of 0 sends no rectangles, with the record's mode. A region that fails
        // Region drops the record.
        if (r.U32(8) == 0) D.ClipRects(nullptr, mode, false);
        else if (Region(r, 8, 16, rects)) D.ClipRects(&rects, mode, false);
        break;
    }
    case EMR_FILLRGN:
    case EMR_PAINTRGN:
    case EMR_INVERTRGN: {
        std::vector<TRect> rects;
        const bool fill = type == EMR_FILLRGN;
        // FILLRGN has a brush index at 28, so its region data starts at 32 instead of 28. A
        // FILLRGN whose index is not a live brush draws nothing. PAINTRGN passes no brush and uses
        // the state's ROP2; INVERTRGN uses R2_NOT.
        if (!Region(r, 24, fill ? 32 : 28, rects)) break;
        const TMetaObject* b = fill ? Object(r.U32(28)) : nullptr;
        if (fill && (!b || b->Kind != TMetaObject::Kind::Brush)) break;
        D.FillRects(rects, true, b ? &b->Brush : nullptr,
                    type == EMR_INVERTRGN ? R2_NOT : fill ? R2_COPYPEN : st.Rop2);
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
    case EMR_MASKBLT: {
        // The destination point is at 24 and its size at 32 and 36; the raster op is at 40 and the
        // source origin at 44 and 48. The stretching records carry a source size at 100 and 104,
        // while BITBLT and MASKBLT reuse the destination size.
        const TPointD a = Pt32(r, 24);
        const double w = r.I32(32), h = r.I32(36);
        const DWORD rop = r.U32(40);
        const int64_t sx = r.I32(44), sy = r.I32(48);
        const bool stretch = type == EMR_STRETCHBLT || type == EMR_ALPHABLEND || type == EMR_TRANSPARENTBLT;
        const int64_t sw = stretch ? r.I32(100) : r.I32(32), sh = stretch ? r.I32(104) : r.I32(36);
        if (r.Bad()) break;
        TDecodedDib dib;
        // A BITBLT or STRETCHBLT whose bitmap-header size (at 88) is 0 has no source bitmap and
        // becomes a pattern fill of the destination with its raster op.
        if (r.U32(88) == 0 && (type == EMR_BITBLT || type == EMR_STRETCHBLT)) {
            D.PatBlt(a, {a.X + w, a.Y + h}, rop);
            break;
        }
        if (!Dib(r, 84, 92, dib)) break;
        int alpha = 255;
        int64_t key = -1;
        // MASKBLT copies its source with SRCCOPY whatever raster op it carries.
        DWORD op = type == EMR_MASKBLT ? SRCCOPY : rop;
        if (type == EMR_ALPHABLEND) {
            // The blend parameters sit in the raster-op field: bits 16-23 give the constant alpha,
            // and bit 24 says whether the bitmap's own alpha is kept.
            alpha = (rop >> 16) & 0xFF;
            if (!((rop >> 24) & 0x01)) dib.HasAlpha = false;
            op = SRCCOPY;
        } else if (type == EMR_TRANSPARENTBLT) {
            // The key is rearranged from COLORREF byte order to 0xRRGGBB, so red 0x0000FF becomes
            // 0xFF0000. A key of -1 elsewhere means no key.
            const COLORREF c = rop;
            key = int64_t((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
            op = SRCCOPY;
        } else {
            // Plain blits ignore any alpha in the bitmap.
            dib.HasAlpha = false;
        }
        D.Bitmap(a, {a.X + w, a.Y + h}, dib, sx, sy, sw, sh, op, alpha, key);
        break;
    }
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: {
        const bool stretch = type == EMR_STRETCHDIBITS;
        const TPointD a = Pt32(r, 24);
        const int64_t sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
        // STRETCHDIBITS has a destination size at 72 and 76 and a raster op at 68.
        // SETDIBITSTODEVICE draws at the source size with SRCCOPY.
        const double w = stretch ? r.I32(72) : double(sw), h = stretch ? r.I32(76) : double(sh);
        const DWORD rop = stretch ? r.U32(68) : SRCCOPY;
        TDecodedDib dib;
        if (r.Bad() || !Dib(r, 48, 56, dib)) break;
        dib.HasAlpha = false;
        // Source rows count from the bottom of a bottom-up bitmap.
        const int64_t top = dib.BottomUp ? dib.Height - sy - sh : sy;
        D.Bitmap(a, {a.X + w, a.Y + h}, dib, sx, top, sw, sh, rop, 255, -1);
        break;
    }
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA: Text(r, type == EMR_EXTTEXTOUTW); break;
    case EMR_GRADIENTFILL: Gradient(r); break;
    default:
        // Comments (EMF+ among them), palettes, colour management, text by glyph index and
        // records of later versions draw nothing here.
        break;
    }
}

// Returns false only when the header size is under 88 bytes or runs past the data. Any later
// damage just ends playback early, and true is still returned.
bool TEmfPlayer::Play(const uint8_t* data, size_t size) {
    TRecord h(data, size);
    const uint64_t headerSize = h.U32(4);
    if (headerSize < 88 || headerSize > size) return false;
    const TRect bounds(h.I32(8), h.I32(12), h.I32(16), h.I32(20));
    const TRect frame(h.I32(24), h.I32(28), h.I32(32), h.I32(36));
    // The table is sized to the header's 16-bit handle count at 56, at least 1 since index 0 is
    // reserved. Store drops objects created with larger indexes.
    D.Objects.resize(std::max<size_t>(1, h.U16(56)));
    const double devX = h.I32(72), devY = h.I32(76), mmX = h.I32(80), mmY = h.I32(84);
    double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
    // Pixels per millimetre come from the reference device's size in pixels over its size in
    // millimetres. Unless all four values are positive, 96 DPI is assumed, about 3.78 per
    // millimetre.
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) pxPerMmX = devX / mmX, pxPerMmY = devY / mmY;
    // The frame in reference pixels; a file without one falls back on its bounds.
    TPointD origin{std::floor(frame.Left * pxPerMmX / 100), std::floor(frame.Top * pxPerMmY / 100)};
    TPointD extent{std::ceil(frame.Right * pxPerMmX / 100) - origin.X,
                   std::ceil(frame.Bottom * pxPerMmY / 100) - origin.Y};
    if (extent.X <= 0 || extent.Y <= 0) {
        origin = {double(bounds.Left), double(bounds.Top)};
        extent = {double(bounds.Right) - bounds.Left, double(bounds.Bottom) - bounds.Top};
    }
    D.PlaceEnhanced(origin, extent, pxPerMmX, pxPerMmY);
    size_t at = size_t(headerSize);
    // Each record needs its 8-byte type and size. A size under 8 or past the end stops playback,
    // and EMR_EOF ends it.
    while (at + 8 <= size) {
        const uint32_t type = LoadLE32(data + at);
        const uint64_t n = LoadLE32(data + at + 4);
        if (n < 8 || n > size - at) break;
        if (type == EMR_EOF) break;
        TRecord r(data + at, size_t(n));
        // A further header record is skipped, and so is any record shorter than its type's fixed
        // fields.
        if (type != EMR_HEADER && n >= FixedSize(type)) Record(type, r);
        at += size_t(n);
    }
    return true;
}

}  // namespace

// Plays size bytes of data onto device, returning whether the header was accepted.
bool PlayEnhancedMetafile(TMetaDevice& device, const uint8_t* data, size_t size) {
    TEmfPlayer p(device);
    return p.Play(data, size);
}

}  // namespace lumora_meta
