/*
 * Pure functions that turn the viewer's settings and a file's facts into zoom values, display
 * modes, GIF timings and label text; they share no state, so callers may use them in any order.
 */
#include "app/viewer_rules.h"

#include <algorithm>
#include <limits>

#include "framework/file_utils.h"
#include "framework/sysutils.h"

Integer ZoomStep(bool ZoomIn, Integer Zoom) {
    Integer z = Zoom;
    // The 200 of headroom covers the largest step, 100, which is added after rounding down.
    if (ZoomIn && Zoom > std::numeric_limits<Integer>::max() - 200) return Zoom;
    if (ZoomIn) {
        // Moving one off first lets a zoom already on a multiple move to the next one instead of
        // staying: in from 25 gives 26, step 25, result 50; out from 300 gives 299, step 25,
        // result 275.
        ++z;
    } else {
        if (z < 6) return Zoom;
        --z;
    }
    const Integer step = z <= 25 ? 5 : (z < 300 ? 25 : 100);
    // Integer division rounds z down to a multiple of its step, and zooming in then adds one step:
    // in from 20 gives 21, rounded to 20, plus 5 is 25.
    return z / step * step + (ZoomIn ? step : 0);
}

Integer DefaultZoomCode(TLMFileTypes Kind, bool ImageStretch, bool ImageShrink, bool VideoStretch, bool VideoShrink) {
    bool stretch, shrink;
    if (Kind == lmImage) {
        stretch = ImageStretch;
        shrink = ImageShrink;
    } else if (Kind == lmVideo) {
        stretch = VideoStretch;
        shrink = VideoShrink;
    } else {
        return zcDefault;
    }
    if (stretch && shrink) return zcFit;
    if (stretch) return zcStretchOnly;
    if (shrink) return zcShrinkOnly;
    return zcDefault;
}

Integer FileKindToDisplayMode(TLMFileTypes Kind) {
    switch (Kind) {
    case lmImage: return 0;
    case lmText: return 3;
    case lmSound:
    case lmVideo: return 2;
    case lmOffice: return 4;
    default: return -1;
    }
}

std::string ZoomLabelText(Integer Zoom) {
    return Zoom <= MaxLabelledZoom ? "Zoom: " + IntToStr(Zoom) + "%" : std::string();
}

Cardinal GIFFrameInterval(Integer DelayHundredths) {
    // Negative delays also get 100 ms; a delay of 5 gives 50 ms.
    return DelayHundredths <= 1 ? 100 : Cardinal(DelayHundredths) * 10;
}

TFileLabel FileLabelFor(const TFileFacts& F) {
    TFileLabel l;
    // Each case leaves the text open after "  (" and, where it adds facts, a comma; the size and
    // the closing parenthesis are added after the switch.
    l.Text = "  " + F.FullName;
    switch (F.Kind) {
    case lmImage: {
        const std::string facts = IntToStr(F.Width) + "x" + IntToStr(F.Height) + "x" + IntToStr(F.Bits) + "bit";
        l.Text += "  (" + facts + ", ";
        l.Hint = F.FullName + "\n" + facts;
        break;
    }
    case lmSound:
    case lmVideo:
        if (F.Kind == lmVideo && !F.LengthText.empty()) {
            const std::string facts =
                IntToStr(F.MediaWidth) + "x" + IntToStr(F.MediaHeight) + ", " + F.LengthText;
            l.Text += "  (" + facts + ", ";
            l.Hint = F.FullName + "\n" + facts;
        } else {
            l.Text += "  (" + (F.LengthText.empty() ? std::string() : F.LengthText + ", ");
            l.Hint = F.FullName + (F.LengthText.empty() ? std::string() : "\n" + F.LengthText);
        }
        break;
    case lmOffice: {
        const std::string type = UpperCase(ExtractFileExt(F.FullName)) + " File";
        l.Text += "  (" + type + ", ";
        l.Hint = l.Text + "\n" + type;
        break;
    }
    case lmText:
        // Up to 1000 characters the label counts characters, above that it counts lines.
        if (F.Chars <= 1000) {
            l.Text += "  (" + IntToStr(F.Chars) + " Chars, ";
            l.Hint = F.FullName + "\n" + IntToStr(F.Chars) + " Chars";
        } else {
            l.Text += "  (" + IntToStr(F.Lines) + " Lines, ";
            l.Hint = F.FullName + "\n" + IntToStr(F.Lines) + " Lines";
        }
        break;
    default:
        l.Text += "  (";
        l.Hint = F.FullName;
        break;
    }
    l.Text += FileSizeToStr(F.Size, F.SizeDetailLevel) + (F.InDatabase ? ", DB)" : ")");
    // The hint shows the size one detail level finer than the label, but never above level 3.
    l.Hint += "\n" + FileSizeToStr(F.Size, std::min(F.SizeDetailLevel + 1, Integer(3)));
    return l;
}

bool ThumbnailStandsFor(Integer ThumbWidth, Integer ThumbHeight, Integer Width, Integer Height) {
    if (ThumbWidth < 1 || ThumbHeight < 1 || Width < 1 || Height < 1) return false;
    // The shorter side as the longer one gives it, rounded, within a pixel.
    const bool wide = ThumbWidth >= ThumbHeight;
    const Int64 along = wide ? ThumbWidth : ThumbHeight, across = wide ? ThumbHeight : ThumbWidth;
    const Int64 num = wide ? Height : Width, den = wide ? Width : Height;
    // Adding half the denominator rounds instead of truncating, and Int64 keeps along * num from
    // overflowing: a 160 x 120 thumbnail of 4000 x 3000 gives (160*3000*2 + 4000) / 8000 = 120, an
    // exact match.
    const Int64 expected = (along * num * 2 + den) / (den * 2);
    return expected >= across - 1 && expected <= across + 1;
}
