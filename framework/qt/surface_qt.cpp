// Backing images: every framework-painted window keeps its pixels in an image that its canvas
// draws on at any time; painting fills the invalid part, the widget shows the image.

#include "framework/qt/surface_qt.h"

#include <QPainter>

#include <algorithm>

#include "framework/graphics.h"
#include "framework/window_backend.h"
#include "framework/qt/backend_qt.h"
#include "framework/qt/canvas_binding_qt.h"

namespace {

// A view of part of an image: same pixels, origin at the part's top left.
QImage ViewOf(QImage& Image, const QRect& Part) {
    // Clipping to the image's own rectangle keeps the pointer arithmetic below inside the buffer,
    // so a client rectangle that runs past the image is shortened rather than read out of bounds.
    QRect r = Part.intersected(Image.rect());
    if (r.isEmpty() || Image.isNull()) return QImage();
    // The offset is rows times stride plus columns times bytes per pixel: for a Format_RGB32 image
    // 400 pixels wide (1600 bytes per line), a part at (8, 30) starts 30*1600 + 8*4 = 48032 bytes
    // in.
    uchar* bits = Image.bits() + qsizetype(r.y()) * Image.bytesPerLine() + qsizetype(r.x()) * (Image.depth() / 8);
    // This QImage constructor wraps the given memory without copying, and the parent's stride
    // keeps the rows aligned; the view stays valid only while Image keeps that buffer, which is
    // why Materialize rebinds after it replaces the image.
    return QImage(bits, r.width(), r.height(), Image.bytesPerLine(), Image.format());
}

// Must run after any change to Image or Client, because the client view and both canvas bindings
// point into Image's buffer.
void Rebind(TPaintSurface* s) {
    // The canvases' device contexts read their image afresh on every call.
    s->ClientView = ViewOf(s->Image, s->Client);
    // An empty client area gives a null view, and the canvas is then unbound rather than bound to
    // a zero-sized image.
    lumora_qt::BindCanvasToImage(s->ClientCanvas, s->ClientView.isNull() ? nullptr : &s->ClientView);
    lumora_qt::BindCanvasToImage(s->WindowCanvas, s->Image.isNull() ? nullptr : &s->Image);
}

// Gives the image the window's size before anything draws on it or shows it.
void Materialize(TPaintSurface* s) {
    // Resized is set only by SurfaceSetGeometry; while it is clear, nothing has changed since the
    // last call and both the image and the bindings stand.
    if (!s->Resized) return;
    s->Resized = false;
    // A window sized 0 x 0 still gets a 1 x 1 image, so once materialized Image is never null.
    const int w = std::max(1, s->Size.width()), h = std::max(1, s->Size.height());
    // When the size comes back to the image's present size, the old image is kept and only the
    // bindings are renewed.
    if (s->Image.width() != w || s->Image.height() != h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        // What was drawn stays where it was.
        if (!s->Image.isNull()) {
            QPainter p(&img);
            // The old image is drawn at (0, 0): when the window grows, the new right and bottom
            // strips stay white; when it shrinks, the old image is cropped.
            p.drawImage(0, 0, s->Image);
        }
        s->Image = img;
    }
    // Rebinds even when the image is kept, because Client may have moved.
    Rebind(s);
}

}  // namespace

const QImage& lumora_qt::SurfaceImage(TPaintSurface* Surface) {
    // Materialize runs first, so the returned image already has the window's current size.
    Materialize(Surface);
    return Surface->Image;
}

void lumora_qt::SurfaceDrawn(TPaintSurface* s) {
    // During a paint, what is drawn is shown when the paint ends; while the widget shows the
    // image, it is already drawing it; a surface without an owner has no window to repaint.
    if (s->Painting || s->Showing || !s->Owner) return;
    // No rectangle is passed, because a canvas change notice carries none.
    TWindowBackend::InvalidateWindow(s->Owner, nullptr);
}

TPaintSurface* lumora_backend::NewSurface(TWinControl* Owner) {
    EnsureBackend();
    // No image is made here: Size is 0 x 0 and Resized is false, so Image stays null and the
    // canvases stay unbound until SurfaceSetGeometry and a later Materialize run.
    auto* s = new TPaintSurface;
    s->Owner = Owner;
    s->ClientCanvas = new TCanvas();
    s->WindowCanvas = new TCanvas();
    // Both canvases report their drawing through SurfaceDrawn, so drawing outside a paint asks the
    // owner's widget to repaint; the canvases that hold these handlers are deleted together with
    // the surface in FreeSurface.
    s->ClientCanvas->OnChange = [s](TObject*) { lumora_qt::SurfaceDrawn(s); };
    s->WindowCanvas->OnChange = [s](TObject*) { lumora_qt::SurfaceDrawn(s); };
    return s;
}

void lumora_backend::FreeSurface(TPaintSurface* Surface) {
    if (!Surface) return;
    // Both canvases are unbound from the surface's images before the surface, and with it those
    // images, is deleted.
    lumora_qt::BindCanvasToImage(Surface->ClientCanvas, nullptr);
    lumora_qt::BindCanvasToImage(Surface->WindowCanvas, nullptr);
    delete Surface->ClientCanvas;
    delete Surface->WindowCanvas;
    delete Surface;
}

bool lumora_backend::SurfaceSetGeometry(TPaintSurface* s, Integer Width, Integer Height, const TRect& ClientRect) {
    QRect client = ToQRect(ClientRect);
    const QSize size(Width, Height);
    // Width and Height cover the whole window and ClientRect the client part within it; a change
    // in either one counts as a change.
    bool sized = s->Size != size;
    // Returns false when nothing changed, so repeated calls with the same geometry leave the
    // invalid region and the flags alone.
    if (!sized && client == s->Client) return false;
    s->Size = size;
    // Resized stays set across calls until Materialize clears it, so a size change followed by a
    // change to the client rectangle alone still reallocates the image.
    s->Resized = s->Resized || sized;
    s->Client = client;
    // The image follows when it is drawn on or shown (Materialize).
    if (!s->Resized) Rebind(s);
    // A window whose size changed is painted anew.
    s->Invalid = QRegion(0, 0, client.width(), client.height());
    // Any change to the geometry, even a client rectangle that moves without resizing, invalidates
    // the whole client area with erase, and the frame too.
    s->Erase = true;
    s->FrameInvalid = true;
    return true;
}

void lumora_backend::SurfaceInvalidate(TPaintSurface* s, const TRect* R, bool Erase) {
    // Invalid is kept in client coordinates, so the bounding rectangle starts at (0, 0) and has
    // the client's size.
    QRect all(0, 0, s->Client.width(), s->Client.height());
    // With a 200 x 100 client, R = (150, 80, 300, 120) adds only (150, 80, 200, 100); a rectangle
    // wholly outside the client adds nothing and leaves Erase unchanged.
    QRect r = R ? ToQRect(*R).intersected(all) : all;
    if (r.isEmpty()) return;
    s->Invalid += r;
    // Erase is only set here; it is cleared when the region empties or when a paint begins.
    if (Erase) s->Erase = true;
}

void lumora_backend::SurfaceValidate(TPaintSurface* s, const TRect* R) {
    if (R)
        s->Invalid -= ToQRect(*R);
    else
        s->Invalid = QRegion();
    // An erase request does not outlive the region it was made for.
    if (s->Invalid.isEmpty()) s->Erase = false;
}

// While a paint runs, new invalidations wait in Invalid and are reported once SurfaceEndPaint
// clears Painting.
bool lumora_backend::SurfaceHasInvalid(TPaintSurface* s) { return !s->Invalid.isEmpty() && !s->Painting; }

void lumora_backend::SurfaceInvalidateFrame(TPaintSurface* s) { s->FrameInvalid = true; }

bool lumora_backend::SurfaceFrameInvalid(TPaintSurface* s) {
    // Reading the flag also clears it, so each frame change is reported once.
    bool f = s->FrameInvalid;
    s->FrameInvalid = false;
    return f;
}

bool lumora_backend::SurfaceBeginPaint(TPaintSurface* s, bool& Erase, TRect& Clip) {
    // Materialize runs before the test of ClientView, because the view may only come into being
    // now.
    Materialize(s);
    // When no paint can run (nothing invalid, a paint already running, or no client area), the
    // function returns false and empties Invalid.
    if (s->Invalid.isEmpty() || s->Painting || s->ClientView.isNull()) {
        s->Invalid = QRegion();
        return false;
    }
    // The region is taken out and Invalid is cleared before the paint runs, so anything
    // invalidated during the paint collects anew for the next one.
    QRegion region = s->Invalid;
    Erase = s->Erase;
    s->Invalid = QRegion();
    s->Erase = false;
    s->Painting = true;
    // The caller gets only the bounding rectangle; the exact region goes to the canvas clip and to
    // PaintRegion, which BindControlCanvas uses for child controls.
    Clip = ToTRect(region.boundingRect());
    s->PaintRegion = region;
    lumora_qt::SetCanvasClip(s->ClientCanvas, &region);
    return true;
}

void lumora_backend::SurfaceEndPaint(TPaintSurface* s) {
    // Pairs with a SurfaceBeginPaint that returned true: it lifts the clip and clears Painting,
    // which until now blocked both SurfaceDrawn and new paints.
    lumora_qt::SetCanvasClip(s->ClientCanvas, nullptr);
    s->PaintRegion = QRegion();
    s->Painting = false;
}

TCanvas* lumora_backend::SurfaceCanvas(TPaintSurface* s) {
    // Materialize first, so the canvas is bound to an image of the current size before the caller
    // draws on it.
    Materialize(s);
    return s->ClientCanvas;
}

void lumora_backend::SurfaceTouched(TPaintSurface* s) { lumora_qt::SurfaceDrawn(s); }

TCanvas* lumora_backend::SurfaceWindowCanvas(TPaintSurface* s) {
    Materialize(s);
    return s->WindowCanvas;
}

void lumora_backend::SurfaceScroll(TPaintSurface* s, Integer DX, Integer DY, const TRect& Scroll, const TRect& Clip) {
    Materialize(s);
    if (s->ClientView.isNull()) return;
    QRect src = ToQRect(Scroll);
    // The clip is first limited to the client view, so the destination computed from it always
    // lies inside the buffer.
    QRect clip = ToQRect(Clip).intersected(QRect(0, 0, s->ClientView.width(), s->ClientView.height()));
    // Scrolling Scroll = (0, 0, 100, 100) by DY = -10 with a 100 x 100 clip gives dst (0, 0, 100,
    // 90) and from (0, 10, 100, 100).
    QRect dst = src.translated(DX, DY).intersected(clip);
    if (dst.isEmpty()) return;
    QRect from = dst.translated(-DX, -DY);
    // The source is copied first because the source and destination overlap in the same buffer.
    QImage copy = s->ClientView.copy(from);
    QPainter p(&s->ClientView);
    // Source mode writes the copied pixels as they are instead of blending them over what is
    // there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(dst.topLeft(), copy);
    // Invalid parts move with the pixels.
    QRegion moved = (s->Invalid & src).translated(DX, DY) & clip;
    // Invalid parts inside dst are replaced by the invalid parts that moved into it.
    s->Invalid = (s->Invalid - dst) + moved;
}

void lumora_backend::SurfaceDrawTo(TPaintSurface* s, TCanvas* Canvas, Integer X, Integer Y) {
    Materialize(s);
    if (!Canvas || s->ClientView.isNull()) return;
    lumora_qt::DrawImageOnCanvas(Canvas, X, Y, s->ClientView);
}

void lumora_qt::PaintSurfaceOn(TPaintSurface* Surface, QPainter& Painter, const QRect& Rect) {
    Materialize(Surface);
    if (Surface->Image.isNull()) return;
    // Rect is in window coordinates and serves as both target and source, so the image is shown at
    // 1:1 and only that part is drawn.
    Painter.drawImage(Rect, Surface->Image, Rect);
}

// ---- Canvases of graphic controls ------------------------------------------------------------

TCanvas* lumora_backend::NewControlCanvas() { return new TCanvas(); }

void lumora_backend::FreeControlCanvas(TCanvas* Canvas) {
    if (!Canvas) return;
    // The canvas is unbound from any surface image before it is deleted.
    lumora_qt::BindCanvasToImage(Canvas, nullptr);
    delete Canvas;
}

void lumora_backend::BindControlCanvas(TCanvas* Canvas, TPaintSurface* Surface, TPoint Origin, const TRect& Clip) {
    if (Surface) Materialize(Surface);
    // Without a surface or a client area, the canvas is unbound and no longer reports its changes.
    if (!Surface || Surface->ClientView.isNull()) {
        lumora_qt::BindCanvasToImage(Canvas, nullptr);
        Canvas->OnChange = nullptr;
        return;
    }
    lumora_qt::BindCanvasToImage(Canvas, &Surface->ClientView);
    // What a control draws counts as drawing on its parent's surface, so it triggers the same
    // repaint.
    Canvas->OnChange = [Surface](TObject*) { lumora_qt::SurfaceDrawn(Surface); };
    // The control draws at its place on the parent, inside its own bounds (and inside the
    // parent's invalid region while the parent paints).
    QRegion clip(ToQRect(Clip).translated(Origin.X, Origin.Y));
    // During the parent's paint, the control can touch only what that paint covers; for example,
    // Clip (0, 0, 50, 20) at Origin (10, 30) becomes (10, 30, 60, 50) in the parent's client
    // coordinates before this intersection.
    if (Surface->Painting) clip &= Surface->PaintRegion;
    lumora_qt::SetCanvasOrigin(Canvas, Origin, clip);
}
