/*
 * Implements the shared helpers: progress percentages computed from counters, a per-thread silent
 * progress record reset on each call, splitting a colour value into a pixel record, and rounding
 * and angle helpers built on the C library.
 */
#include "imaging/img_types.h"

#include <cmath>

#include "framework/graphics.h"

void TProgressRec::Report() const {
    // Factor is percent per unit, so a kernel over 50 rows sets it to 2 and row 25 reports 50;
    // fractions are cut, not rounded.
    if (OnProgress) OnProgress(Sender, Integer(std::trunc(Factor * Done)));
}

TProgressRec& ImgSilentProgress() {
    // One a thread: the thumbnail workers read headers at the same time.
    static thread_local bool aborting = false;
    static thread_local TProgressRec rec;
    aborting = false;
    rec.OnProgress = nullptr;
    rec.Sender = nullptr;
    rec.Done = rec.Counter2 = rec.Counter3 = 0;
    rec.Factor = 0;
    rec.Aborting = &aborting;
    rec.Failure = nullptr;
    return rec;
}

void TImgProgressTarget::ReportRows(Integer rowsDone, Integer rows) const {
    // The extra half row keeps the last row below 100: 10 rows of 10 give Trunc(1000 / 10.5) = 95.
    if (OnProgress) OnProgress(Sender, Integer(std::trunc(rowsDone * 100.0 / (rows + 0.5))));
}

void ColorToImgRGB(TColor Color, TImgRGB& out) {
    const Cardinal c = Cardinal(ColorToRGB(Color));
    out.r = Byte(c & 0xFF);
    out.g = Byte((c >> 8) & 0xFF);
    out.b = Byte((c >> 16) & 0xFF);
}

TImgRGB ColorToImgRGB(TColor Color) {
    TImgRGB out;
    ColorToImgRGB(Color, out);
    return out;
}

Integer ImgCeil(Extended x) {
    Integer i = Integer(std::trunc(x));
    // Compared with the truncated value, so 2.3 gives 3 and -2.3 stays -2.
    if (x - i > 0) ++i;
    return i;
}

Integer ImgFloor(Extended x) {
    Integer i = Integer(std::trunc(x));
    if (x - i < 0) --i;
    return i;
}

void ImgOrderRect(Integer& x1, Integer& y1, Integer& x2, Integer& y2) {
    if (x1 > x2) ImgSwapInt(x1, x2);
    if (y1 > y2) ImgSwapInt(y1, y2);
}

Extended ImgArcTan2(Extended Y, Extended X) { return std::atan2(Y, X); }

// Written as an arc tangent: x = 1 gives atan2(1, 0), pi/2.
Extended ImgArcSin(Extended x) { return ImgArcTan2(x, std::sqrt(1 - x * x)); }

Extended ImgArcCos(Extended x) { return ImgArcTan2(std::sqrt(1 - x * x), x); }

Extended ImgTan(Extended x) { return std::tan(x); }
