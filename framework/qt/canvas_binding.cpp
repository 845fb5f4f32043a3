// Canvases on images owned by the window system: binding, the painted part as a limit, and
// drawing an image onto a canvas.

#include <QImage>
#include <QRegion>

#include <map>
#include <mutex>

#include "framework/gdi/yuv420.h"
#include "framework/graphics.h"
#include "framework/qt/gdi_backend.h"

using namespace lumora_gdi;

namespace {

// The device contexts made by BindCanvasToImage, by canvas.
std::mutex g_mutex;
// Created on first use and never freed, so the map stays usable however late during shutdown it is
// reached.
std::map<TCanvas*, HDC>& Bound() {
    static auto* m = new std::map<TCanvas*, HDC>;
    return *m;
}

// Looks the canvas up under the lock; the returned HDC is used after the lock is released.
HDC BoundDC(TCanvas* canvas) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Bound().find(canvas);
    return it == Bound().end() ? nullptr : it->second;
}

}  // namespace

// An image binds the canvas: an existing context is given the new target, else a new context is
// made and recorded. nullptr unbinds and deletes the context; unbinding a canvas that was never
// bound does nothing.
void lumora_qt::BindCanvasToImage(TCanvas* Canvas, QImage* Image) {
    if (!Canvas) return;
    HDC dc = BoundDC(Canvas);
    if (!Image) {
        if (!dc) return;
        // The canvas drops the handle before its context is deleted, so it never holds a deleted
        // handle.
        Canvas->SetHandle(nullptr);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            Bound().erase(Canvas);
        }
        DeleteDC(dc);
        return;
    }
    if (dc) {
        // Changing the target keeps the same handle, so the canvas needs no new one.
        SetImageDCTarget(dc, Image);
        return;
    }
    dc = CreateImageDC(Image);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Bound()[Canvas] = dc;
    }
    Canvas->SetHandle(dc);
}

void lumora_qt::SetCanvasClip(TCanvas* Canvas, const QRegion* Region) {
    HDC__* d = DC(BoundDC(Canvas));
    if (!d) return;
    // A null region removes the limit rather than clipping to nothing.
    d->hasSystemClip = Region != nullptr;
    d->systemClip = Region ? *Region : QRegion();
}

void lumora_qt::DrawImageOnCanvas(TCanvas* Canvas, int X, int Y, const QImage& Image) {
    if (!Canvas || Image.isNull()) return;
    HDC__* d = DC(Canvas->GetHandle());
    if (!d) return;
    // The position in the surface's pixels, after the context's offset is added.
    const int x0 = X + d->dx(), y0 = Y + d->dy();
    const Surface s = d->surface();
    if (!s.valid()) return;
    const bool alpha = Image.hasAlphaChannel();
    // Images with alpha are blended over what is already drawn; other images are copied as opaque
    // RGB.
    const QImage src = Image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    std::vector<uint32_t> row;
    // Only the part of the image inside the visible region is touched, one rectangle at a time.
    for (const QRect& r : d->Visible() & QRect(x0, y0, src.width(), src.height())) {
        row.resize(size_t(r.width()));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* p = reinterpret_cast<const uint32_t*>(src.constScanLine(y - y0)) + (r.left() - x0);
            if (alpha) {
                ReadSpan(s, r.left(), y, r.width(), row.data());
                for (int i = 0; i < r.width(); ++i) {
                    const uint32_t c = p[i];
                    // Source-over with a premultiplied source: each channel is source +
                    // destination*(255-alpha)/255, rounded and capped at 255. Source 100, alpha
                    // 128 and destination 200 give 100 + (200*127+127)/255 = 100+100 = 200.
                    const unsigned a = c >> 24, ia = 255 - a;
                    auto ch = [&](int sh) {
                        return std::min(255u, ((c >> sh) & 0xFF) + (((row[size_t(i)] >> sh) & 0xFF) * ia + 127) / 255)
                               << sh;
                    };
                    row[size_t(i)] = ch(16) | ch(8) | ch(0);
                }
            } else if (s.fmt == PixFmt::Rgb32) {
                // An opaque image onto 32-bit pixels needs no row of its own.
                auto* out = reinterpret_cast<uint32_t*>(s.row(y)) + r.left();
                for (int i = 0; i < r.width(); ++i) out[i] = 0xFF000000u | p[i];
                continue;
            } else {
                // Surfaces of other formats get the colour with its top byte cleared, through
                // WriteSpan.
                for (int i = 0; i < r.width(); ++i) row[size_t(i)] = p[i] & 0xFFFFFF;
            }
            WriteSpan(s, r.left(), y, r.width(), row.data());
        }
    }
}

void lumora_qt::DrawYuv420OnCanvas(TCanvas* Canvas, int X, int Y, const Yuv420Picture& Picture) {
    if (!Canvas || Picture.width <= 0 || Picture.height <= 0) return;
    HDC__* d = DC(Canvas->GetHandle());
    if (!d) return;
    const int x0 = X + d->dx(), y0 = Y + d->dy();
    const Surface s = d->surface();
    if (!s.valid()) return;
    std::vector<uint32_t> row;
    for (const QRect& r : d->Visible() & QRect(x0, y0, Picture.width, Picture.height)) {
        row.resize(size_t(r.width()));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // On 32-bit surfaces the converter writes straight into the row; other surfaces go
            // through a row buffer with the top byte cleared.
            if (s.fmt == PixFmt::Rgb32) {
                Yuv420RowToRgb32(Picture, y - y0, r.left() - x0, r.width(),
                                 reinterpret_cast<uint32_t*>(s.row(y)) + r.left());
                continue;
            }
            Yuv420RowToRgb32(Picture, y - y0, r.left() - x0, r.width(), row.data());
            for (uint32_t& c : row) c &= 0xFFFFFF;
            WriteSpan(s, r.left(), y, r.width(), row.data());
        }
    }
}
