#pragma once
// The pictures a GIF file shows, frame after frame, as its maker drew them: each frame is read
// alone from where the file holds it (the file's header and the frame's own blocks, found once by
// GIFFrameLayout) and drawn on the logical screen by TGIFCompositor. A long animation costs the
// same for each frame as a short one, and holds the canvas, one frame and where the frames lie.
// Window-free; the file is opened for each picture asked for and closed again.

#include <optional>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/stream.h"
#include "imaging/formats/gif_codec.h"
#include "imaging/formats/gif_compositor.h"
#include "imaging/formats/io_params.h"

class TGIFAnimation {
public:
    explicit TGIFAnimation(std::string FileName);
    const std::string& GetFileName() const { return FFileName; }
    // The colour the screen shows where no frame is drawn and where frames are transparent
    // (TGIFCompositor::SetScreenColour); a change draws the frames again from the first.
    void SetScreenColour(std::optional<TImgRGB> Colour);
    const std::optional<TImgRGB>& GetScreenColour() const { return FScreenColour; }
    // The frames the file held when it was last read (0 before, or when it holds no GIF).
    Integer GetFrameCount() const { return Integer(FBounds.empty() ? 0 : FBounds.size() - 1); }

    // The picture at frame Index into Picture, with Params (whose LZW coders read the frames)
    // describing it as TGIFCompositor::Picture does, and Params.GIFImageIndex Index. The frames
    // are drawn in order: on from the one asked for last, or from the first when Index lies
    // before it, or when the file has changed since it was read (it is then read again). False,
    // with the aborting flag set, when the file holds no such frame or it cannot be read (with
    // the codec's reason where the file holds no frame), or when the file cuts a frame drawn
    // short or its data is damaged: the picture is then made as far as that frame goes, and so
    // every time it is asked for again.
    bool Compose(Integer Index, TBitmap* Picture, TIOParamsVals& Params, TProgressRec& Progress);

private:
    // What tells that the file has changed.
    struct TStamp {
        Int64 Size = -1, Seconds = 0, Nanoseconds = 0, Inode = 0;
        bool operator==(const TStamp&) const = default;
    };
    static TStamp StampOf(const std::string& FileName);
    bool ReadLayout(const TStamp& Stamp);
    // Draws the frames again from the first.
    void Restart();
    // Draws frame Index; Partial gets why it is not whole when the file cuts it short or its data
    // is damaged (it is drawn as far as it goes, and the aborting flag is set with the reason).
    bool DrawFrame(TStream& File, Integer Index, TIOParamsVals& Params, TProgressRec& Progress, std::string& Partial);

    std::string FFileName;
    TStamp FStamp;
    // The header with the global colour table, and where each frame's blocks start (with the end
    // of the last frame after them).
    std::vector<Byte> FHeader;
    std::vector<Int64> FBounds;
    Integer FLoopCount = -1;
    TGIFExtras FExtras;  // what the file's extension blocks hold
    std::optional<TImgRGB> FScreenColour;
    TGIFCompositor FCompositor;
    // The frame drawn that the file cuts short or whose data is damaged (-1: none), and why.
    Integer FPartialFrame = -1;
    std::string FPartialWhy;
};
