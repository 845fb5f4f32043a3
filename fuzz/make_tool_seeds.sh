#!/bin/sh
# Writes the seeds of fuzz/corpus/ that other programs make, so that the image fuzzers start from
# what real files look like rather than from our own writers' files: libtiff's tiffcp and
# ImageMagick TIFFs of every compression and layout (both byte orders, tiled, several pages),
# PNGs of every colour type, depth and interlacing with text and gamma chunks, progressive,
# restart-marker and CMYK JPEGs from cjpeg and ImageMagick, gifsicle GIFs with local colour tables
# and disposals, ImageMagick icons and cursors, run-length BMPs, Targa files of each image type and
# PCX files of ImageMagick and netpbm, BigTIFF, CIELab and strips that do not match their rows per
# strip. Variants the readers read or refuse that no tool writes are made from the tools' files by
# a few lines of Python: bitmaps holding a PNG or JPEG file, 2-bit and 24-bit run-length bitmaps,
# run-length deltas, cut or far too short run-length data, bitmaps without the file header, 16-bit
# icons and 24-bit cursors, PCX files of 2 planes of 8 bits or cut short, Targa files with a map of
# grey bytes or none, of every origin, of 16-bit pixels and 15 and 16-bit maps, GIF LZW data of
# code sizes 11 and 12, a damaged Group 4 page, a JPEG of two components. Every seed
# stays under 8 KB. The files are named tool_*; the others in the folders come from our writers and
# from fuzz/make_seeds.py.
#
# Needs ImageMagick 6 (convert), libtiff-tools (tiffcp), libjpeg-turbo-progs (cjpeg), gifsicle,
# netpbm (ppmtopcx), exiftool (libimage-exiftool-perl), ffmpeg and python3.
# Run from anywhere: sh fuzz/make_tool_seeds.sh
set -eu
CORPUS=$(cd "$(dirname "$0")" && pwd)/corpus
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# Undated, unstamped output where the tool allows it, so that a second run writes the same bytes.
PNGQUIET="-define png:exclude-chunks=date,time"
im() { convert "$@"; }

# Pictures: ImageMagick's rose made small, a grey ramp and a black-and-white drawing.
im rose: -resize 24x16! -depth 8 rgb.ppm
im rose: -resize 24x16! -colorspace gray -depth 8 grey.pgm
im -size 40x24 xc:white -fill black -draw "circle 20,12 20,3" -draw "line 0,0 39,23" -monochrome bw.pbm

seed() {  # seed TARGET NAME: moves ./NAME into the target's folder as tool_NAME
    size=$(wc -c <"$2")
    if [ "$size" -ge 8192 ]; then
        echo "$1/$2 is $size bytes, not under 8 KB" >&2
        exit 1
    fi
    mv "$2" "$CORPUS/$1/tool_$2"
}

# ---- TIFF -------------------------------------------------------------------------------------
im rgb.ppm -compress none rgb.tif
im rgb.ppm -alpha set -depth 8 -compress none rgba.tif
im rgb.ppm -depth 16 -compress none rgb16.tif
im grey.pgm -compress none grey.tif
im grey.pgm -depth 4 -compress none grey4.tif
im grey.pgm -depth 16 -compress none grey16.tif
im grey.pgm -define quantum:polarity=min-is-white -compress none miniswhite.tif
im grey.pgm -alpha set -compress none greyalpha.tif
im rgb.ppm -colors 40 -type palette -compress none pal8.tif
im rgb.ppm -colors 12 -type palette -depth 4 -compress none pal4.tif
im rgb.ppm -colorspace cmyk -compress none cmyk.tif
im rgb.ppm -colorspace YCbCr -compress none ycbcr.tif
im bw.pbm -compress none bw.tif

tiffcp -c lzw rgb.tif rgb_lzw_le.tif
seed tiff rgb_lzw_le.tif
tiffcp -B -c lzw:2 rgb.tif rgb_lzw2_be.tif
seed tiff rgb_lzw2_be.tif
tiffcp -B -c packbits rgba.tif rgba_packbits_be.tif
seed tiff rgba_packbits_be.tif
tiffcp -c zip rgb.tif rgb_zip.tif
seed tiff rgb_zip.tif
tiffcp -r 16 -c jpeg rgb.tif ycbcr_jpeg.tif
seed tiff ycbcr_jpeg.tif
tiffcp -r 16 -c jpeg:r grey.tif grey_jpeg.tif
seed tiff grey_jpeg.tif
tiffcp -c lzw rgb16.tif rgb16_lzw.tif
seed tiff rgb16_lzw.tif
tiffcp -B grey16.tif grey16_be.tif
seed tiff grey16_be.tif
tiffcp -c lzw grey4.tif grey4_lzw.tif
seed tiff grey4_lzw.tif
tiffcp -c packbits miniswhite.tif miniswhite_packbits.tif
seed tiff miniswhite_packbits.tif
tiffcp -c lzw:2 greyalpha.tif greyalpha_lzw2.tif
seed tiff greyalpha_lzw2.tif
# Alpha from clear to nearly opaque, unassociated and associated (laid over the background).
im rgb.ppm -alpha set -channel A -fx i/w +channel -depth 8 -compress lzw rgba_clear_lzw.tif
seed tiff rgba_clear_lzw.tif
im rgb.ppm -alpha set -channel A -fx i/w +channel -depth 16 -define tiff:alpha=associated -compress zip \
    rgba16_associated_zip.tif
seed tiff rgba16_associated_zip.tif
tiffcp -B -c packbits pal8.tif pal8_packbits_be.tif
seed tiff pal8_packbits_be.tif
tiffcp -c lzw pal4.tif pal4_lzw.tif
seed tiff pal4_lzw.tif
tiffcp -c lzw:2 cmyk.tif cmyk_lzw2.tif
seed tiff cmyk_lzw2.tif
tiffcp ycbcr.tif ycbcr_none.tif
seed tiff ycbcr_none.tif
tiffcp -p separate -c lzw rgb.tif rgb_planes_lzw.tif
seed tiff rgb_planes_lzw.tif
tiffcp -t -w 16 -l 16 -c packbits rgb.tif rgb_tiled.tif
seed tiff rgb_tiled.tif
tiffcp -B -t -w 16 -l 16 grey.tif grey_tiled_be.tif
seed tiff grey_tiled_be.tif
tiffcp -c g4 bw.tif bw_g4.tif
seed tiff bw_g4.tif
tiffcp -B -c g3:2d:fill bw.tif bw_g32d_be.tif
seed tiff bw_g32d_be.tif
tiffcp -f lsb2msb -c g3:1d bw.tif bw_g3_lsb2msb.tif
seed tiff bw_g3_lsb2msb.tif
tiffcp -c lzw bw.tif grey4.tif pal4.tif pages3_le.tif
seed tiff pages3_le.tif
tiffcp -B -c packbits bw.tif rgb.tif cmyk.tif pages3_be.tif
seed tiff pages3_be.tif
im rgb.ppm -compress jpeg magick_jpeg.tif
seed tiff magick_jpeg.tif
im grey.pgm -compress zip magick_zip.tif
seed tiff magick_zip.tif
im rgb.ppm -depth 16 -compress zip magick_rgb16_zip.tif
seed tiff magick_rgb16_zip.tif
tiffcp -B -c zip:2 grey16.tif grey16_zip2_be.tif
seed tiff grey16_zip2_be.tif
im grey.pgm -depth 16 -define quantum:format=signed -compress none magick_grey16_signed.tif
seed tiff magick_grey16_signed.tif
# ImageMagick warns of the predictor tag it leaves out, and says so in its status.
im grey.pgm -resize 12x8! -depth 32 -define quantum:format=floating-point magick_grey_float.tif 2>/dev/null ||
    [ -s magick_grey_float.tif ]
seed tiff magick_grey_float.tif

# BigTIFF files, a CIELab page, one strip under rows per strip that want four, two strips where
# four are wanted, and a Group 4 page damaged in its middle.
tiffcp -8 -c lzw rgb.tif big_lzw.tif
seed tiff big_lzw.tif
tiffcp -8 -B -c packbits grey.tif bw.tif big_pages_be.tif
seed tiff big_pages_be.tif
im rgb.ppm -colorspace Lab -compress none lab.tif
seed tiff lab.tif
cp rgb.tif rows_per_strip_over.tif
tiffset -s 278 4 rows_per_strip_over.tif
seed tiff rows_per_strip_over.tif
tiffcp -r 8 grey.tif strips_missing.tif
tiffset -s 278 4 strips_missing.tif
seed tiff strips_missing.tif
tiffcp -c g4 bw.tif bw_g4_damaged.tif
python3 - <<'PYTHON'
import struct

data = bytearray(open("bw_g4_damaged.tif", "rb").read())
first = struct.unpack_from("<I", data, 4)[0]
entries = {}
for i in range(struct.unpack_from("<H", data, first)[0]):
    tag, kind, count, value = struct.unpack_from("<HHII", data, first + 2 + 12 * i)
    entries[tag] = value if kind == 4 else value & 0xFFFF
at = entries[273] + entries[279] // 2
data[at:at + 4] = bytes([0x00, 0x00, 0x5A, 0xC3])
open("bw_g4_damaged.tif", "wb").write(bytes(data))
PYTHON
seed tiff bw_g4_damaged.tif
# Pages that record an orientation: turned a quarter counter-clockwise, and mirrored in black and white.
im rgb.ppm -compress none -orient LeftBottom orientation8.tif
seed tiff orientation8.tif
im bw.pbm -compress group4 -orient RightBottom orientation7_g4.tif
seed tiff orientation7_g4.tif

# The strip-damage target's seeds: one page in each coding of several strips or one, whose
# variants tests/tiff_damage_test.cpp has libtiff judge (so no alpha, whose pixels libtiff gives
# otherwise, and upright).
tiffcp -r 5 rgb.tif rgb_strips.tif
seed tiff_strip rgb_strips.tif
tiffcp -r 5 -c packbits rgb.tif rgb_packbits.tif
seed tiff_strip rgb_packbits.tif
tiffcp -B -r 6 -c lzw rgb.tif rgb_lzw_be.tif
seed tiff_strip rgb_lzw_be.tif
tiffcp -c zip:2 rgb.tif rgb_zip2.tif
seed tiff_strip rgb_zip2.tif
tiffcp -r 8 -c zip grey.tif grey_zip.tif
seed tiff_strip grey_zip.tif
tiffcp -B -c packbits pal8.tif pal8_packbits_be.tif
seed tiff_strip pal8_packbits_be.tif
tiffcp -c g3 bw.tif bw_g3.tif
seed tiff_strip bw_g3.tif
tiffcp -r 12 -c g3:2d bw.tif bw_g32d.tif
seed tiff_strip bw_g32d.tif
tiffcp -B -c g4 bw.tif bw_g4_be.tif
seed tiff_strip bw_g4_be.tif

# ---- PNG --------------------------------------------------------------------------------------
png() {  # png NAME SOURCE BITS COLOURTYPE [OPTIONS...]
    name=$1 src=$2 bits=$3 type=$4
    shift 4
    # shellcheck disable=SC2086 # PNGQUIET is two words
    im "$src" $PNGQUIET "$@" -define png:bit-depth="$bits" -define png:color-type="$type" "$name"
    seed png "$name"
}
png grey1.png bw.pbm 1 0
png grey2_interlaced.png grey.pgm 2 0 -interlace png
png grey4.png grey.pgm 4 0
png grey8_text.png grey.pgm 8 0 -set comment "a grey rose" -set Title "rose"
png grey16_interlaced.png grey.pgm 16 0 -interlace png
png rgb8_gamma.png rgb.ppm 8 2 -set gamma 0.8
png rgb16.png rgb.ppm 16 2
png pal1.png bw.pbm 1 3 -fill red -opaque black
png pal2.png rgb.ppm 2 3 -colors 4 -define png:exclude-chunks=date,time,bKGD
png pal4_interlaced.png rgb.ppm 4 3 -colors 12 -interlace png
png greyalpha16.png grey.pgm 16 4 -alpha set -channel a -fx "i/w" +channel
# A palette with a transparency chunk: the colour of the top left pixel made transparent.
corner=$(im rgb.ppm -colors 40 -format "%[pixel:p{0,0}]" info:)
# shellcheck disable=SC2086 # PNGQUIET is two words
im rgb.ppm -colors 40 -transparent "$corner" $PNGQUIET PNG8:pal8_trns.png
seed png pal8_trns.png
png rgba8_interlaced.png rgb.ppm 8 6 -alpha set -channel a -fx "j/h" +channel -interlace png
png rgba16.png rgb.ppm 16 6 -alpha set -channel a -fx "i/w" +channel

# ---- JPEG -------------------------------------------------------------------------------------
cjpeg -quality 80 rgb.ppm >baseline.jpg
seed jpeg baseline.jpg
cjpeg -progressive rgb.ppm >progressive.jpg
seed jpeg progressive.jpg
cjpeg -restart 1 -sample 1x1 rgb.ppm >restart_444.jpg
seed jpeg restart_444.jpg
cjpeg -restart 1B -optimize -grayscale rgb.ppm >restart_grey.jpg
seed jpeg restart_grey.jpg
cjpeg -progressive -sample 2x1 -dct float rgb.ppm >progressive_422.jpg
seed jpeg progressive_422.jpg
im rgb.ppm -colorspace cmyk -quality 70 cmyk.jpg
seed jpeg cmyk.jpg
im rgb.ppm -colorspace cmyk -interlace plane -quality 70 cmyk_progressive.jpg
seed jpeg cmyk_progressive.jpg
# A grey file whose frame header is given a second component: two components no reader shows.
cjpeg -grayscale rgb.ppm >grey_for_two.jpg
python3 - <<'PYTHON'
data = bytearray(open("grey_for_two.jpg", "rb").read())
frame = data.find(b"\xff\xc0")
data[frame + 3] += 3
data[frame + 9] = 2
data[frame + 13:frame + 13] = bytes([2, 0x11, 0])
open("two_components.jpg", "wb").write(bytes(data))
PYTHON
seed jpeg two_components.jpg
# Photographs that record an orientation: exiftool's Exif in both byte orders, turned a quarter
# and mirrored across the diagonal; their Exif blocks alone are the Exif reader's seeds.
cjpeg -quality 60 rgb.ppm >exif_orientation6.jpg
exiftool -q -overwrite_original -ExifByteOrder=II -Orientation#=6 exif_orientation6.jpg
cjpeg -quality 60 grey.pgm >exif_orientation5_be.jpg
exiftool -q -overwrite_original -ExifByteOrder=MM -Orientation#=5 -Make=Lumora exif_orientation5_be.jpg
python3 - <<'PYTHON'
for name in ("exif_orientation6", "exif_orientation5_be"):
    data = open(name + ".jpg", "rb").read()
    at = 2
    while data[at + 1] != 0xE1:
        at += 2 + (data[at + 2] << 8 | data[at + 3])
    length = data[at + 2] << 8 | data[at + 3]
    open(name + ".exif", "wb").write(data[at + 4:at + 2 + length])
PYTHON
seed exif exif_orientation6.exif
seed exif exif_orientation5_be.exif
seed jpeg exif_orientation6.jpg
seed jpeg exif_orientation5_be.jpg

# ---- GIF --------------------------------------------------------------------------------------
im rgb.ppm -colors 16 frame1.gif
im rgb.ppm -flop -colors 8 frame2.gif
im grey.pgm -colors 4 -resize 12x8! frame3.gif
gifsicle -O0 --delay 10 --disposal background frame1.gif --disposal previous frame2.gif \
    --position 6,4 --disposal none frame3.gif >local_palettes_disposals.gif
seed gif local_palettes_disposals.gif
gifsicle --interlace --transparent "#000000" --loopcount=3 frame1.gif frame2.gif >interlaced_transparent.gif
seed gif interlaced_transparent.gif
gifsicle --colors 2 --no-extensions frame1.gif >two_colours.gif
seed gif two_colours.gif
gifsicle -O2 --delay 5 frame1.gif frame2.gif frame1.gif >optimized.gif
seed gif optimized.gif
# LZW data of the widest minimum code size read, 11, and the same data stating 12.
python3 - <<'PYTHON'
import struct

def gif(code_size, stated, width=20, height=12):
    clear, width_bits = 1 << code_size, code_size + 1
    codes, acc, bits, data = [clear] + [(x * 7 + x // 5) % 4 for x in range(width * height)] + [clear + 1], 0, 0, b""
    for code in codes:
        acc |= code << bits
        bits += width_bits
        while bits >= 8:
            data += bytes([acc & 255])
            acc >>= 8
            bits -= 8
    data += bytes([acc]) if bits else b""
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"
    table = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + table + b"\x2c" +
            struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([stated]) + blocks + b"\x3b")
open("code_size_11.gif", "wb").write(gif(11, 11))
open("code_size_12.gif", "wb").write(gif(11, 12))
PYTHON
seed gif code_size_11.gif
seed gif code_size_12.gif

# ---- ICO and CUR --------------------------------------------------------------------------------
im rgb.ppm -resize 16x16! -define icon:auto-resize=16 icon_32bit.ico
seed ico icon_32bit.ico
im rgb.ppm -resize 16x16! -colors 16 -type palette -define icon:auto-resize=16 icon_palette.ico
seed ico icon_palette.ico
im bw.pbm -resize 16x16! -define icon:auto-resize=32,16 icon_two_sizes.ico
seed ico icon_two_sizes.ico
# ImageMagick writes no cursors: its icon with the type field made 2 and a hot spot of (3, 5).
im rgb.ppm -resize 16x16! -colors 16 -type palette -define icon:auto-resize=16 cursor.cur
printf '\002' | dd of=cursor.cur bs=1 seek=2 conv=notrunc 2>/dev/null
printf '\003\000\005\000' | dd of=cursor.cur bs=1 seek=10 conv=notrunc 2>/dev/null
seed ico cursor.cur
# A 16-bit icon and a 24-bit cursor, from the pixels of ImageMagick's 24-bit icon.
im rgb.ppm -resize 16x16! -type truecolor BMP3:icon24.bmp
python3 - <<'PYTHON'
import struct

bmp = open("icon24.bmp", "rb").read()
width, height = struct.unpack_from("<ii", bmp, 18)
start = struct.unpack_from("<I", bmp, 10)[0]
stride = (width * 24 + 31) // 32 * 4
mask = bytes(((width + 31) // 32 * 4) * height)

def entry(kind, bits, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    image = header + pixels + mask
    return struct.pack("<HHH", 0, kind, 1) + struct.pack("<BBBBHHII", width, height, 0, 0, 1, bits, len(image), 22) + image

rows16 = b""
for y in range(height):
    row = bmp[start + y * stride:start + y * stride + width * 3]
    row16 = b"".join(struct.pack("<H", (row[3 * x + 2] >> 3) << 10 | (row[3 * x + 1] >> 3) << 5 | row[3 * x] >> 3)
                     for x in range(width))
    rows16 += row16 + bytes((width * 16 + 31) // 32 * 4 - len(row16))
open("icon_16bit.ico", "wb").write(entry(1, 16, rows16))
open("cursor_24bit.cur", "wb").write(entry(2, 24, bmp[start:start + stride * height]))
PYTHON
seed ico icon_16bit.ico
seed ico cursor_24bit.cur

# ---- BMP --------------------------------------------------------------------------------------
im rgb.ppm -colors 40 -type palette -compress rle BMP3:rle8.bmp
seed bmp rle8.bmp
im rgb.ppm -colors 12 -type palette -compress rle BMP3:rle8_12_colours.bmp
seed bmp rle8_12_colours.bmp
im rgb.ppm -colors 12 -type palette BMP2:core_palette.bmp
seed bmp core_palette.bmp
im rgb.ppm -define bmp:subtype=RGB565 BMP:v5_565.bmp
seed bmp v5_565.bmp
im rgb.ppm -alpha set BMP:v5_argb.bmp
seed bmp v5_argb.bmp
im bw.pbm -type bilevel BMP3:bw.bmp
seed bmp bw.bmp
# What no tool writes, from the tools' files: a PNG and a JPEG file held whole as a bitmap's
# pixels, 2-bit pixels repacked from a 4-colour bitmap, and OS/2 runs of 24-bit pixels.
im rgb.ppm PNG24:inside.png
im rgb.ppm -quality 80 inside.jpg
im rgb.ppm -colors 4 -type palette -depth 4 BMP3:four.bmp
python3 - <<'PYTHON'
import struct

def bmp(bits, compression, width, height, pixels, palette=b"", header=40):
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                       len(palette) // 4, 0) + bytes(header - 40)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels

open("png_inside.bmp", "wb").write(bmp(0, 5, 24, 16, open("inside.png", "rb").read()))
open("jpeg_inside.bmp", "wb").write(bmp(0, 4, 24, 16, open("inside.jpg", "rb").read()))
four = open("four.bmp", "rb").read()
width, height = struct.unpack_from("<ii", four, 18)
start = struct.unpack_from("<I", four, 10)[0]
stride4, stride2 = (width * 4 + 31) // 32 * 4, (width * 2 + 31) // 32 * 4
rows = b""
for y in range(height):
    row = four[start + y * stride4:start + (y + 1) * stride4]
    packed = bytearray(stride2)
    for x in range(width):
        index = (row[x // 2] >> (0 if x % 2 else 4)) & 3
        packed[x // 4] |= index << (6 - 2 * (x % 4))
    rows += bytes(packed)
open("2bit.bmp", "wb").write(bmp(2, 0, width, height, rows, four[54:54 + 16]))
open("rle24_os2.bmp", "wb").write(bmp(24, 4, 4, 2, bytes([4, 0, 0, 255, 0, 0, 2, 255, 0, 0, 2, 0, 255, 0, 0, 1]),
                                      header=64))
PYTHON
seed bmp png_inside.bmp
seed bmp jpeg_inside.bmp
seed bmp 2bit.bmp
seed bmp rle24_os2.bmp
# 16-bit pixels of 5 bits a channel, a bitmap without its file header, run-length data with deltas
# in a row and over rows, the same cut before its end, and 253 bytes declaring 48 megapixels.
im rgb.ppm -define bmp:subtype=RGB555 BMP:rgb555.bmp
seed bmp rgb555.bmp
python3 - <<'PYTHON'
import struct

def bmp(bits, compression, width, height, pixels, palette=b"", size=None):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", size or offset + len(pixels), 0, 0, offset) + info + palette + pixels

open("bare_header.bmp", "wb").write(open("four.bmp", "rb").read()[14:])
palette = bytes([30, 20, 10, 0, 0, 0, 255, 0, 0, 160, 0, 0, 255, 0, 0, 0, 0, 200, 250, 0])
rle8 = bytes([2, 1, 0, 2, 3, 0, 2, 2, 0, 0, 0, 3, 3, 4, 1, 0, 0, 2, 2, 2, 3, 4, 0, 0, 9, 2, 0, 0, 0, 1])
rle4 = bytes([2, 0x11, 0, 2, 3, 0, 2, 0x22, 0, 0, 0, 3, 0x34, 0x10, 0, 2, 2, 2, 3, 0x44, 0, 0, 9, 0x22, 0, 0, 0, 1])
open("rle8_deltas.bmp", "wb").write(bmp(8, 1, 9, 5, rle8, palette))
open("rle4_deltas.bmp", "wb").write(bmp(4, 2, 9, 5, rle4, palette))
open("rle8_cut.bmp", "wb").write(bmp(8, 1, 9, 5, rle8[:12], palette))
runs = bytes([255, 0x12]) * 33 + bytes([0, 0, 255])
open("rle4_huge.bmp", "wb").write(bmp(4, 2, 2554, 18803, runs, bytes(64), size=253))
PYTHON
seed bmp bare_header.bmp
seed bmp rle8_deltas.bmp
seed bmp rle4_deltas.bmp
seed bmp rle8_cut.bmp
seed bmp rle4_huge.bmp

# ---- TGA --------------------------------------------------------------------------------------
im rgb.ppm -compress none truecolour.tga
seed tga truecolour.tga
im rgb.ppm -compress rle truecolour_rle.tga
seed tga truecolour_rle.tga
im rgb.ppm -alpha set -compress rle truecolour_alpha_rle.tga
seed tga truecolour_alpha_rle.tga
im rgb.ppm -colors 40 -type palette -compress none colourmapped.tga
seed tga colourmapped.tga
im rgb.ppm -colors 40 -type palette -compress rle colourmapped_rle.tga
seed tga colourmapped_rle.tga
im grey.pgm -compress none grey.tga
seed tga grey.tga
im grey.pgm -compress rle grey_rle.tga
seed tga grey_rle.tga
# A colour map of grey bytes, and a colour-mapped image without its map.
im grey.pgm -depth 8 gray:grey.raw
python3 - <<'PYTHON'
import struct

pixels = open("grey.raw", "rb").read()
header = lambda map_type, first, count, entry: struct.pack("<BBBHHBHHHHBB", 0, map_type, 1, first, count, entry, 0,
                                                            0, 24, 16, 8, 0x20)
open("grey_byte_map.tga", "wb").write(header(1, 0, 256, 8) + bytes(range(256)) + pixels)
open("mapped_without_map.tga", "wb").write(header(0, 0, 0, 0) + pixels)
PYTHON
seed tga grey_byte_map.tga
seed tga mapped_without_map.tga
# The four origins, 16-bit pixels, and colour maps of 15 and 16-bit entries.
im rgb.ppm -depth 8 rgb:rgb.raw
python3 - <<'PYTHON'
import struct

rgb = open("rgb.raw", "rb").read()
bgr = b"".join(rgb[i:i + 3][::-1] for i in range(0, len(rgb), 3))
header = lambda kind, bits, descriptor, map_type=0, count=0, entry=0: struct.pack(
    "<BBBHHBHHHHBB", 0, map_type, kind, 0, count, entry, 0, 0, 24, 16, bits, descriptor)
for name, descriptor in (("bottom_right", 0x10), ("top_right", 0x30)):
    open("origin_%s.tga" % name, "wb").write(header(2, 24, descriptor) + bgr)
five = lambda r, g, b: struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
open("rgb555.tga", "wb").write(header(2, 16, 0x20) + b"".join(five(*rgb[i:i + 3]) for i in range(0, len(rgb), 3)))
colours = b"".join(five(v, 255 - v, v // 2) for v in range(0, 256, 8))
indexes = bytes(rgb[i] >> 3 for i in range(0, len(rgb), 3))
for entry in (15, 16):
    open("map%d.tga" % entry, "wb").write(header(1, 8, 0x20, 1, 32, entry) + colours + indexes)
PYTHON
seed tga origin_bottom_right.tga
seed tga origin_top_right.tga
seed tga rgb555.tga
seed tga map15.tga
seed tga map16.tga

# ---- PCX --------------------------------------------------------------------------------------
im rgb.ppm truecolour.pcx
seed pcx truecolour.pcx
im rgb.ppm -colors 40 -type palette palette.pcx
seed pcx palette.pcx
# ImageMagick writes only 8-bit and 24-bit PCX files; netpbm's ppmtopcx the fewer-bit layouts.
im bw.pbm ppm:- | ppmtopcx 2>/dev/null >bw.pcx
seed pcx bw.pcx
im rgb.ppm -colors 16 ppm:- | ppmtopcx -packed 2>/dev/null >packed_4bit.pcx
seed pcx packed_4bit.pcx
im rgb.ppm -colors 16 ppm:- | ppmtopcx -planes 4 2>/dev/null >planes_4bit.pcx
seed pcx planes_4bit.pcx
im rgb.ppm -colors 4 ppm:- | ppmtopcx -packed 2>/dev/null >packed_2bit.pcx
seed pcx packed_2bit.pcx
im rgb.ppm -colors 8 ppm:- | ppmtopcx -planes 3 2>/dev/null >planes_3bit.pcx
seed pcx planes_3bit.pcx
# Two planes of 8 bits (the red and green of ImageMagick's true-colour file, unpacked and packed
# again), and its 8-bit file cut in the middle of its rows.
im rgb.ppm -compress none PCX:plain.pcx
python3 - <<'PYTHON'
plain = open("plain.pcx", "rb").read()
header = bytearray(plain[:128])
line = header[66] | header[67] << 8
rows = plain[128:]
header[65] = 2
data = b"".join(rows[y * 3 * line:y * 3 * line + 2 * line] for y in range(16))
open("planes2_8bit.pcx", "wb").write(bytes(header) + data)
PYTHON
seed pcx planes2_8bit.pcx
im rgb.ppm -colors 40 -type palette cut_source.pcx
head -c 300 cut_source.pcx >cut_8bit.pcx
seed pcx cut_8bit.pcx

# What a save keeps: small files holding what the readers report (other pages and frames, an
# icon's entries, transparent pixels, Exif, a colour profile of a header alone, comments).
mkdir -p "$CORPUS/save_keeps"
python3 - <<'PYTHON'
p = bytearray(132)
p[0:4] = (132).to_bytes(4, "big")
p[4:8] = b"none"
p[8] = 2
p[9] = 0x10
p[12:24] = b"mntrRGB XYZ "
p[36:40] = b"acsp"
p[68:80] = bytes.fromhex("0000f6d6000100000000d32d")
open("small.icc", "wb").write(bytes(p))
PYTHON
clear="-size 8x6 xc:none -fill red -draw 'rectangle 0,0 3,5'"
eval im "$clear" GIF:keep_clear.gif && seed save_keeps keep_clear.gif
eval im "$clear" $PNGQUIET PNG32:keep_clear.png && seed save_keeps keep_clear.png
eval im "$clear" BMP:keep_clear.bmp && seed save_keeps keep_clear.bmp
eval im "$clear" TGA:keep_clear.tga && seed save_keeps keep_clear.tga
eval im "$clear" TIFF:keep_clear.tif && seed save_keeps keep_clear.tif
eval im "$clear" -define tiff:alpha=associated TIFF:keep_clear_associated.tif &&
    seed save_keeps keep_clear_associated.tif
im -size 8x6 xc:red xc:green xc:blue -set comment hello GIF:keep_frames.gif && seed save_keeps keep_frames.gif
im -size 8x6 xc:red xc:green xc:blue -set comment hello TIFF:keep_pages.tif && seed save_keeps keep_pages.tif
im -size 16x16 xc:red xc:green ICO:keep_entries.ico && seed save_keeps keep_entries.ico
im -size 8x6 xc:red JPEG:keep_camera.jpg && exiftool -q -overwrite_original -Make=Phone keep_camera.jpg &&
    seed save_keeps keep_camera.jpg
for ext in png tif; do
    im -size 8x6 xc:red keep_camera.$ext &&
        exiftool -q -overwrite_original -Make=Phone '-DateTimeOriginal=2020:01:02 03:04:05' keep_camera.$ext &&
        seed save_keeps keep_camera.$ext
done
for ext in jpg png tif; do
    im -size 8x6 xc:red -profile small.icc $PNGQUIET keep_profile.$ext && seed save_keeps keep_profile.$ext
    im -size 8x6 xc:red -set comment hello $PNGQUIET keep_comment.$ext && seed save_keeps keep_comment.$ext
done
im -size 8x6 xc:red -set comment hello TGA:keep_comment.tga && seed save_keeps keep_comment.tga

# What the readers class besides the picture: XMP, IPTC and tags no reader uses (exiftool), an
# animated PNG (ffmpeg), a bitmap's embedded profile and 16-bit alpha, and, built by a few lines of
# Python, a JPEG with a further picture listed in its MPF segment, a PNG with its Exif in a text
# and a grey Targa file with alpha.
for ext in jpg png tif; do
    im -size 8x6 xc:red $PNGQUIET keep_xmp.$ext &&
        exiftool -q -q -overwrite_original -XMP-dc:Description=seaside -IPTC:Keywords=harbour -Artist=Ann \
            keep_xmp.$ext && seed save_keeps keep_xmp.$ext
done
im -size 8x6 xc:red keep_xmp.gif && exiftool -q -q -overwrite_original -XMP-dc:Description=seaside keep_xmp.gif &&
    seed save_keeps keep_xmp.gif
ffmpeg -v error -f lavfi -i color=red:s=8x6:d=0.3:r=10 -plays 0 -f apng keep_frames.png && seed save_keeps keep_frames.png
eval im "$clear" -profile small.icc BMP:keep_profile.bmp && seed save_keeps keep_profile.bmp
eval im "$clear" -define bmp:subtype=ARGB4444 BMP:keep_clear16.bmp && seed save_keeps keep_clear16.bmp
im -size 8x6 xc:red JPEG:first.jpg && im -size 4x3 xc:blue JPEG:second.jpg && im -size 8x6 xc:red $PNGQUIET PNG24:plain.png
python3 - <<'PYTHON'
import struct, zlib
first, second = open("first.jpg", "rb").read(), open("second.jpg", "rb").read()
head = b"MPF\0II*\0" + struct.pack("<IH", 8, 3)
head += struct.pack("<HHI4s", 0xB000, 7, 4, b"0100") + struct.pack("<HHII", 0xB001, 4, 1, 2)
head += struct.pack("<HHII", 0xB002, 7, 32, 8 + 2 + 36 + 4) + struct.pack("<I", 0)
segment = 4 + len(head) + 32
size = len(first) + segment
entries = struct.pack("<IIIHH", 0x20030000, size, 0, 0, 0) + struct.pack("<IIIHH", 0, len(second), size - 10, 0, 0)
open("keep_further.jpg", "wb").write(first[:2] + b"\xff\xe2" + struct.pack(">H", segment - 2) + head + entries +
                                     first[2:] + second)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
exif = b"Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x0f\0\x02\0\0\0\x06\0\0\0\x1a\0\0\0\0Phone\0"
text = b"Raw profile type exif\0\nexif\n" + str(len(exif)).encode() + b"\n" + exif.hex().encode() + b"\n"
png = open("plain.png", "rb").read()
open("keep_exif_text.png", "wb").write(png[:33] + chunk(b"tEXt", text) + png[33:])
pixels = bytes(b for i in range(48) for b in (i * 5, 255 if i % 8 < 4 else 0))
open("keep_grey_alpha.tga", "wb").write(struct.pack("<BBB5sHHHHBB", 0, 0, 3, bytes(5), 0, 0, 8, 6, 16, 0x28) + pixels)
PYTHON
seed save_keeps keep_further.jpg
seed save_keeps keep_exif_text.png
seed save_keeps keep_grey_alpha.tga
eval im "$clear" PCX:keep_clear.pcx && seed save_keeps keep_clear.pcx
# Where no tool writes the form: an icon of two entries held as PNG files, a bitmap whose pixels
# are a PNG file with its colour profile in its header, 16-bit Targa pixels with an attribute bit.
python3 - <<'PYTHON'
import struct
png, icc = open("plain.png", "rb").read(), open("small.icc", "rb").read()
entry = lambda at: struct.pack("<BBBBHHII", 8, 6, 0, 0, 1, 32, len(png), at)
open("keep_png_entries.ico", "wb").write(struct.pack("<HHH", 0, 1, 2) + entry(38) + entry(38 + len(png)) + png + png)
v5 = struct.pack("<IiiHHIIiiII16sI48sIIII", 124, 8, 6, 1, 0, 5, len(png), 2835, 2835, 0, 0, bytes(16), 0x4D424544,
                 bytes(48), 4, 124 + len(png), len(icc), 0)
open("keep_png_pixels.bmp", "wb").write(b"BM" + struct.pack("<III", 14 + 124 + len(png) + len(icc), 0, 14 + 124) +
                                        v5 + png + icc)
pixels = b"".join(struct.pack("<H", 0x7C00 | i | (0x8000 if i % 8 < 4 else 0)) for i in range(48))
open("keep_attribute_bit.tga", "wb").write(struct.pack("<BBB5sHHHHBB", 0, 0, 2, bytes(5), 0, 0, 8, 6, 16, 0x21) + pixels)
PYTHON
seed save_keeps keep_png_entries.ico
seed save_keeps keep_png_pixels.bmp
seed save_keeps keep_attribute_bit.tga
