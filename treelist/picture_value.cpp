/*
 * Reads pictures out of string cell values and draws them into cell rectangles. PictureDataOffset
 * finds where the graphic's bytes start. LoadPictureFromVariant uses it to read those bytes
 * through a stream that points into the string's own memory. PictureRectIn places the picture, and
 * DrawPictureInRect uses that placement, fills the rest of the rectangle with the brush and, when
 * selected, adds the highlight, drawing off-screen first when a buffer is given.
 */
#include "treelist/picture_value.h"

#include <memory>

#include "framework/byte_order.h"
#include "framework/exceptions.h"
#include "framework/windows_gdi.h"
#include "treelist/tree_list_draw.h"

// Fewer than 8 bytes cannot hold the header. For example, a 108-byte string whose words are 1 and
// $100 and whose 32-bit length is 100 gives 8; any other length gives 0.
Integer PictureDataOffset(const std::string& Bytes) {
    if (Bytes.size() < 8) return 0;
    const auto* p = reinterpret_cast<const Byte*>(Bytes.data());
    const bool headed = LoadLE16(p) == 1 && LoadLE16(p + 2) == 0x100 &&
                        UInt64(LoadLE32(p + 4)) == UInt64(Bytes.size() - 8);
    return headed ? 8 : 0;
}

void LoadPictureFromVariant(TPicture* Picture, TGraphicClass GraphicClass, const Variant& Value) {
    if (VarType(Value) != varString) {
        Picture->Assign(nullptr);
        return;
    }
    const std::string bytes = Value.AsString();
    // Shorter than a header: no picture.
    const Integer start = bytes.size() < 8 ? Integer(bytes.size()) : PictureDataOffset(bytes);
    // The stream reads straight from the string's bytes, so bytes must outlive every read from it,
    // which it does because both are locals of this call.
    TMemoryStreamReadOnly stream;
    stream.SetPointer(bytes.data() + start, Int64(bytes.size()) - start);
    if (stream.GetSize() == 0) {
        Picture->Assign(nullptr);
        return;
    }
    if (!GraphicClass) {
        Picture->GetBitmap()->LoadFromStream(&stream);
        return;
    }
    // Freed however the reading ends: a refused read passes on without being caught here.
    std::unique_ptr<TObject, void (*)(TObject*)> made(CreateFromClass(GraphicClass), [](TObject* O) { O->Free(); });
    auto* graphic = dynamic_cast<TGraphic*>(made.get());
    // A class that makes something other than a graphic raises before any bytes are read, and the
    // picture keeps what it held.
    if (!graphic) throw EInvalidGraphic("Invalid graphic class");
    graphic->LoadFromStream(&stream);
    Picture->SetGraphic(graphic);
}

TRect PictureRectIn(const TRect& R, Integer PictureWidth, Integer PictureHeight, bool Stretch) {
    const Int64 rw = R.Width(), rh = R.Height(), pw = PictureWidth, ph = PictureHeight;
    if (Stretch) {
        // A picture with no width or height gets an empty rectangle at R's top-left.
        if (pw <= 0 || ph <= 0) return TRect{R.Left, R.Top, R.Left, R.Top};
        // Relatively wider than the picture: full height, else full width.
        if (rw * ph > rh * pw) return TRect{R.Left, R.Top, R.Left + Integer(rh * pw / ph), R.Bottom};
        // Example: R 200 x 100 and a 50 x 50 picture give 200*50 > 100*50, so the width is
        // 100*50/50 = 100 at full height. Products are in Int64 so large sizes do not overflow.
        return TRect{R.Left, R.Top, R.Right, R.Top + Integer(rw * ph / pw)};
    }
    // Unstretched, a 50 x 50 picture in a 200 x 100 rectangle starts 75 right and 25 down; a side
    // larger than R starts at R's edge and is clipped later.
    const Integer left = pw < rw ? R.Left + Integer((rw - pw) / 2) : R.Left;
    const Integer top = ph < rh ? R.Top + Integer((rh - ph) / 2) : R.Top;
    return TRect{left, top, Integer(left + pw), Integer(top + ph)};
}

void DrawPictureInRect(TCanvas* Canvas, const TRect& Rect, TPicture* Picture, bool Stretch, bool IgnorePalette,
                       bool Selected, TBitmap* Buffer) {
    const bool buffered = Selected && Buffer;
    TCanvas* target = Canvas;
    TRect r = Rect;
    if (buffered) {
        // Only the buffered path returns on an empty rectangle; the direct path still fills and
        // highlights it.
        if (Rect.Width() <= 0 || Rect.Height() <= 0) return;
        EnsureBitmapSize(Buffer, Rect.Width(), Rect.Height());
        target = Buffer->GetCanvas();
        // The buffer's canvas takes the target's brush so the fill looks as it would on the
        // target.
        target->GetBrush()->Assign(Canvas->GetBrush());
        r = TRect{0, 0, Rect.Width(), Rect.Height()};
    }
    TGraphic* graphic = Picture ? Picture->GetGraphic() : nullptr;
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) bitmap->SetIgnorePalette(IgnorePalette);
    if (!graphic || graphic->GetEmpty() || graphic->GetWidth() <= 0 || graphic->GetHeight() <= 0) {
        target->FillRect(r);
    } else {
        HDC dc = target->GetHandle();
        // SaveDC and RestoreDC undo the clip changes that follow, so the target's clipping is as
        // before afterwards.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        const TRect picture = PictureRectIn(r, graphic->GetWidth(), graphic->GetHeight(), Stretch);
        if (graphic->GetTransparent()) {
            target->FillRect(r);
            target->StretchDraw(picture, graphic);
        } else {
            // An opaque picture is drawn first and then cut out of the clip, so the fill covers
            // only the area around it.
            target->StretchDraw(picture, graphic);
            ExcludeClipRect(dc, picture.Left, picture.Top, picture.Right, picture.Bottom);
            target->FillRect(r);
        }
        RestoreDC(dc, saved);
    }
    if (Selected) DrawCheckerHighlight(target->GetHandle(), r);
    if (buffered)
        BitBlt(Canvas->GetHandle(), Rect.Left, Rect.Top, r.Width(), r.Height(), target->GetHandle(), 0, 0, SRCCOPY);
}
