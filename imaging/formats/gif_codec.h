#pragma once
// The GIF codec: reading one frame of a GIF, writing a one-frame GIF, inserting and deleting
// frames, and counting frames. LZW coding goes through the coders in the parameters (or the
// process-wide ones, lzw_hooks.h). The stream functions report every failure through the aborting
// flag; the file functions raise when the file cannot be opened or created.

#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/stream.h"
#include "imaging/formats/io_params.h"

// Reads frame Params.GIFImageIndex (from 0) of the GIF at the stream's position into Bitmap and
// counts all frames into FrameCount; the repeat count of a looping extension anywhere in the file
// goes to Params.GIFLoopCount (-1 without one). With ParamsOnly the bitmap is not touched (it may be null).
// The bitmap holds the frame alone at its own size: 1-bit for a black-and-white frame of two
// colours, else 24-bit. Colour indexes past the frame's colour table give black; a frame without
// any colour table takes a grey ramp of the size the screen flags give. A frame index past the
// last frame leaves the bitmap as it is and the flag clear.
void GIFDecodeStream(TStream* Stream, TBitmap* Bitmap, Integer& FrameCount, TIOParamsVals& Params,
                     TProgressRec& Progress, bool ParamsOnly);
// A frame's colour indexes as the file holds them, for whoever draws frames themselves: Width x
// Height indexes (rows top first) into the palette GIFDecodeIndexes puts into the parameters, and
// the index that stands for transparent pixels (-1 when the frame has none).
struct TGIFFrameIndexes {
    std::vector<Byte> Indexes;
    Integer Transparent = -1;
    // For a frame whose data the file cuts short: 1 for each pixel the data does not reach (its
    // index is then the screen's background index). Empty when the data is whole.
    std::vector<Byte> Missing;
};
// Reads frame Params.GIFImageIndex as GIFDecodeStream does, with the same parameters and frame
// count, into its colour indexes instead of a bitmap.
void GIFDecodeIndexes(TStream* Stream, TGIFFrameIndexes& Frame, Integer& FrameCount, TIOParamsVals& Params,
                      TProgressRec& Progress);
// The bitmap GIFDecodeStream makes of a frame: Frame's indexes through Params' palette, at Params'
// Width x Height.
void GIFIndexesToBitmap(const TGIFFrameIndexes& Frame, const TIOParamsFields& Params, TBitmap* Bitmap);
// Entry Index of a palette, black past its end (as GIF frames show such indexes).
inline TImgRGB EntryOrBlack(const std::vector<TImgRGB>& Palette, Integer Index) {
    return Index >= 0 && size_t(Index) < Palette.size() ? Palette[size_t(Index)] : TImgRGB{};
}
// Opens the file for reading and calls GIFDecodeStream.
void GIFDecodeFile(const std::string& FileName, TBitmap* Bitmap, Integer& FrameCount,
                   TIOParamsVals& Params, TProgressRec& Progress);
// Writes the bitmap as a GIF with one frame and a global colour table of 2^BitsPerSample colours
// (BitsPerSample held within 1..8), with the looping extension when Params.GIFLoopCount is 0 or
// more and a graphic control extension for the disposal, transparency and delay of Params.
void GIFEncodeStream(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
// Whether GIFEncodeStream writes pixels of Bitmap transparent with Params: those of exactly the
// transparent colour, when they have a palette entry of their own in what it writes.
bool GIFWritesTransparency(TBitmap* Bitmap, const TIOPictureFields& Params);
// Creates the file (replacing an existing one) and calls GIFEncodeStream.
void GIFEncodeFile(const std::string& FileName, TBitmap* Bitmap, TIOParamsVals& Params,
                   TProgressRec& Progress);
// Inserts Bitmap as frame Params.GIFImageIndex into the GIF that Stream holds from its position
// (an index past the last frame appends, a negative one inserts first), rewrites the stream from
// there as a GIF89a and returns the number of frames afterwards. Returns 0 with the flag cleared
// when the stream holds no GIF, and 0 with the stream unchanged when the flag gets set.
Integer GIFInsertFrame(TStream* Stream, TBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
// Writes one frame for GIFInsertFrame at the stream's position: a graphic control extension, the
// image descriptor with a local colour table of 2^BitsPerPixel colours (1 to 8), and the LZW data.
// With 1 bit the colours are black and white (a bitmap of more than two colours is dithered).
void GIFEncodeFrame(TStream* Stream, TBitmap* Bitmap, Integer BitsPerPixel, TIOParamsVals& Params,
                    TProgressRec& Progress);
// What a GIF's extension blocks hold besides its frames and their graphic controls, as the reader
// classes them: comment blocks, an XMP packet (the "XMP DataXMP" application block), a colour
// profile ("ICCRGBG1012"), and how many other blocks (plain text, other applications' blocks and
// labels no reader knows; the looping block is the file's own).
struct TGIFExtras {
    bool Comments = false;
    bool XMP = false;
    bool Profile = false;
    Integer Other = 0;
    // Sets the parameters' account of what the file holds besides its frames.
    void TellIn(TIOPictureFields& Params) const;
};

// Where the frames of the GIF at the stream's position lie, as stream positions: the header and
// global colour table end at HeaderEnd, and frame i's blocks (its extensions, then the image) run
// from FrameBounds[i] to FrameBounds[i + 1], so a frame can be read alone after the header. A frame
// cut short by the end of the data still counts. The stream is left where it was; false when it
// holds no GIF. Extras, when given, tells what the file's extension blocks hold.
bool GIFFrameLayout(TStream* Stream, Int64& HeaderEnd, std::vector<Int64>& FrameBounds, TGIFExtras* Extras = nullptr);
// Copies the GIF file without frame Index and returns the number of frames copied; with Save the
// copy replaces the file, unless the file ended inside a frame. Index -1 with Save false only
// counts the frames.
Integer GIFDeleteFrame(const std::string& FileName, Integer Index, bool Save);
