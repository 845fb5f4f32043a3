#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus/ that are files no other program writes: damaged or unusual
files that once cost the readers seconds, gigabytes or a crash, so the fuzzers start from them and
the test build replays them under the sanitizers.

  png/itxt_declaring_1_6gb.png      53 bytes: a text chunk declaring 0x6100001D bytes, cut short
  jpeg/progressive_declaring_16000.jpg, baseline_declaring_16000.jpg
                                    a 16000 x 16000 header in a few hundred bytes
  tiff/samples_count_past_file.tif  SamplesPerPixel with a count of 33,554,433
  tiff/rows_longer_than_file.tif    18,761 one-bit samples a pixel: 44 MB rows in a small file
  tiff/strip_ends_early.tif         a strip holding a row and a half of four
  tiff/lzw_strip_ends_early.tif     an LZW strip whose codes end (no end code) after 3 of 16 bytes
  tiff/planes_rows_per_strip_overflow.tif
                                    three planes of three strips each, rows per strip 2^31 + 1
  jpeg/twelve_bit_samples.jpg       a whole frame header of precision 12
  bmp/alpha_mask_v5.bmp, ico/version_five_header.ico
                                    32-bit pixels under a header of version 5 with an alpha mask
  gif/deferred_clear.gif            one 80 x 75 frame whose LZW table fills and is used on
                                    without a clear code
  lzw/gif_deferred_clear            the same data for the LZW target (its 4 shape bytes first)
  gif_compose/huge_screen_small_frames.gif, frames_past_the_screen.gif, cut_in_the_last_frame.gif,
  cut_inside_a_sub_block.gif        a 60000 x 60000 screen around 1 x 1 frames; frames reaching
                                    past the screen on either side; the last frame's data cut short;
                                    a single frame's data cut in the middle of a data sub-block
  gif/code_past_table_after_clear.gif, gif/codes_end_before_the_picture.gif
                                    a code past the table right after a clear code; an end code
                                    after half the pixels, the file whole
  tiff/lzw_first_strip_damaged.tif  an LZW strip whose first code after the clear is past the table
  png/cut_before_the_first_row.png  a file ending six bytes into its image data
  pcx/run_past_its_line.pcx, pcx/four_planes_with_alpha.pcx
                                    a run reaching from one plane's line into the next; red, green,
                                    blue and alpha planes of 8 bits
  tga/packet_past_the_picture.tga   a run packet reaching past the last row
  tga/attribute_bit_16.tga          16-bit pixels whose top bit is their alpha, run-length coded
  ico/one_bit_two_colours.ico, ico/largest_entry_damaged.ico
                                    a 1-bit icon of red and blue; a 32 x 32 entry with a header of
                                    no known size beside a 16 x 16 one that reads
  save_keeps/resolution_past_png.bmp
                                    a bitmap stating 2^31 - 1 pixels a metre, past what a PNG's
                                    resolution holds in pixels an inch times 100
  emf/stretchdibits_far_source      a bitmap record whose source y is -2^31
  tiff/deflate_check_wrong.tif, tiff/deflate_stream_unended.tif
                                    a Deflate strip whose Adler-32 check is wrong; one whose stream
                                    stops before its check, the file whole
  png/check_in_a_chunk_of_its_own.png, png/text_crc_wrong.png
                                    image data whose check, wrong, stands in a chunk after the rows'
                                    data; a text chunk whose CRC is wrong
  jpeg/bad_huffman_code.jpg         a 64 x 64 grey scan holding sixteen one bits, a code no table has
  exif/entries_past_the_block, directory_in_the_header
                                    a first directory declaring 65,535 entries in a block holding
                                    one; a directory offset of 0, read as 18,761 entries
  move_journal/escaped_nul_name     a record whose old name escapes a NUL (%00)
  rich_edit/joined_into_a_piece, taken_away_into_a_piece, joined_from_a_piece
                                    (pieces of 16 characters, the target's) a line and a paragraph of
                                    two and a half pieces, a piece's length deleted from inside its
                                    first block into its second piece (by the Delete key; by an input
                                    method around the caret); the same paragraph and a line after it,
                                    deleted from inside its second piece into that line; each
                                    followed by an input method's text
  rich_edit/in_steps_with_every_step, pasted_large_and_undone, dropped_before_the_first_step
                                    a text of astral characters and spaces put together in steps
                                    while every kind of step runs; a paste of four and a half pieces
                                    over a piece's start, undone and redone; text dropped while a
                                    text put together in steps shows nothing yet, over a selection
  rich_edit/dropped_beside_a_piece_start, committed_over_a_kept_selection
                                    (found by fuzzing, on pieces of 64 characters) text dropped just
                                    before a piece's start, the caret after it once read where the
                                    piece had started before; an input method's text while a text is
                                    put together in steps, its selection set beyond the part shown

Run from anywhere: python3 fuzz/make_seeds.py
"""

import os
import struct
import zlib

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(name, data):
    with open(os.path.join(CORPUS, name), "wb") as f:
        f.write(data)


# ---- PNG ----------------------------------------------------------------------------------------

def png_chunk(kind, data, length=None):
    n = len(data) if length is None else length
    return struct.pack(">I", n) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_seeds():
    header = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0))
    cut = b"\x89PNG\r\n\x1a\n" + header + struct.pack(">I", 0x6100001D) + b"iTXt" + b"XML:com.adob"
    assert len(cut) == 53
    write("png/itxt_declaring_1_6gb.png", cut)


# ---- JPEG ---------------------------------------------------------------------------------------

def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg_seed(progressive):
    """A grey JPEG of 16000 x 16000 whose every block is zero: with one-bit Huffman codes each
    block takes a bit or two, and only a few hundred bytes of the scan are there."""
    quant = jpeg_segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = jpeg_segment(0xC2 if progressive else 0xC0, struct.pack(">BHHB", 8, 16000, 16000, 1) + bytes([1, 0x11, 0]))
    one_code = bytes([1] + [0] * 15)  # a single code of one bit
    tables = jpeg_segment(0xC4, bytes([0x00]) + one_code + bytes([0]))  # DC: category 0
    if not progressive:
        tables += jpeg_segment(0xC4, bytes([0x10]) + one_code + bytes([0]))  # AC: end of block
        scan = jpeg_segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0]))
    else:
        scan = jpeg_segment(0xDA, bytes([1, 1, 0x00, 0, 0, 0]))  # the first DC scan
    return b"\xFF\xD8" + quant + frame + tables + scan + bytes(200) + b"\xFF\xD9"


# ---- TIFF ---------------------------------------------------------------------------------------

def tiff(entries, pixels=b"", extra=b""):
    """A little-endian TIFF: header, pixels at 8, extra bytes, then the directory. Entries are
    (tag, type, count, value) with the value inside the entry."""
    body = pixels + extra
    if len(body) % 2:
        body += b"\0"
    ifd = 8 + len(body)
    out = b"II*\0" + struct.pack("<I", ifd) + body + struct.pack("<H", len(entries))
    for tag, kind, count, value in sorted(entries):
        out += struct.pack("<HHII", tag, kind, count, value) if kind == 4 else \
            struct.pack("<HHIHH", tag, kind, count, value, 0)
    return out + struct.pack("<I", 0)


def tiff_seeds():
    SHORT, LONG = 3, 4
    grey = [(256, LONG, 1, 4), (257, LONG, 1, 4), (258, SHORT, 1, 8), (259, SHORT, 1, 1), (262, SHORT, 1, 1),
            (273, LONG, 1, 8), (278, LONG, 1, 4)]
    # SamplesPerPixel whose count no file of this size holds.
    write("tiff/samples_count_past_file.tif",
          tiff(grey + [(277, SHORT, 33554433, 0), (279, LONG, 1, 16)], bytes(range(16))))
    # A palette page of 18,761 one-bit samples a pixel on 18,761 pixels.
    wide = [(256, LONG, 1, 18761), (257, LONG, 1, 7), (258, SHORT, 1, 1), (259, SHORT, 1, 1), (262, SHORT, 1, 3),
            (273, LONG, 1, 8), (277, SHORT, 1, 18761), (278, LONG, 1, 7), (279, LONG, 1, 16)]
    write("tiff/rows_longer_than_file.tif", tiff(wide, bytes(16)))
    write("tiff/strip_ends_early.tif", tiff(grey + [(277, SHORT, 1, 1), (279, LONG, 1, 6)], bytes([7] * 6)))
    # LZW: a clear code and three literal bytes in 9-bit codes, then nothing.
    codes = (256 << 27) | (7 << 18) | (9 << 9) | 11
    lzw = (codes << 4).to_bytes(5, "big")
    write("tiff/lzw_strip_ends_early.tif",
          tiff([e for e in grey if e[0] != 259] + [(259, SHORT, 1, 5), (277, SHORT, 1, 1), (279, LONG, 1, 5)], lzw))
    # 4 x 6 RGB in separate planes, two rows a strip, with rows per strip 2^31 + 1.
    pixels = bytes((plane * 80 + i * 3) & 0xFF for plane in range(3) for i in range(24))
    arrays = b"".join(struct.pack("<I", 8 + i * 8) for i in range(9)) + struct.pack("<9I", *[8] * 9)
    at = 8 + len(pixels)
    planar = [(256, LONG, 1, 4), (257, LONG, 1, 6), (258, SHORT, 1, 8), (259, SHORT, 1, 1), (262, SHORT, 1, 2),
              (273, LONG, 9, at), (277, SHORT, 1, 3), (278, LONG, 1, 0x80000001), (279, LONG, 9, at + 36),
              (284, SHORT, 1, 2)]
    write("tiff/planes_rows_per_strip_overflow.tif", tiff(planar, pixels, arrays))


# ---- BMP and icons ----------------------------------------------------------------------------

def version_five_header(w, h, compression):
    """An information header of 124 bytes for 32-bit pixels with red, green, blue and alpha masks."""
    head = struct.pack("<IiiHHIIiiII", 124, w, h, 1, 32, compression, 0, 2835, 2835, 0, 0)
    return head + struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000) + b"BGRs" + bytes(124 - 60)


def bmp_ico_seeds():
    pixels = bytes([0, 0, 220, 255, 0, 200, 0, 128, 255, 0, 0, 0, 10, 20, 30, 64])
    write("bmp/alpha_mask_v5.bmp", b"BM" + struct.pack("<IHHI", 14 + 124 + 16, 0, 0, 14 + 124) +
          version_five_header(2, 2, 3) + pixels)
    entry = version_five_header(2, 4, 0) + pixels + bytes(8)
    write("ico/version_five_header.ico",
          struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 2, 2, 0, 0, 1, 32, len(entry), 22) + entry)


def save_keeps_seeds():
    """A 2 x 2 bitmap stating 2^31 - 1 pixels a metre, which every writer is given to keep."""
    head = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0)
    pixels = bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
    write("save_keeps/resolution_past_png.bmp", b"BM" + struct.pack("<IHHI", 14 + 40 + 16, 0, 0, 14 + 40) +
          head + pixels)


# ---- GIF and LZW ----------------------------------------------------------------------------------

def lzw_deferred_clear(pixels, code_size):
    """GIF LZW codes for the pixels with the clear code held back: once the table holds 4096
    codes it is used as it stands to the end."""
    clear, end = 1 << code_size, (1 << code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_free, width = end + 1, code_size + 1
    acc, bits, out = 0, 0, bytearray()
    codes = [0]

    def put(code):
        # The width grows after the code that the decoder answers by filling the last entry of
        # the current width.
        nonlocal acc, bits, width
        codes[0] += 1
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
        if next_free == (1 << width) and width < 12:
            width += 1

    put(clear)
    prefix = bytes([pixels[0]])
    for p in pixels[1:]:
        s = prefix + bytes([p])
        if s in table:
            prefix = s
            continue
        put(table[prefix])
        if next_free < 4096:
            table[s] = next_free
            next_free += 1
        prefix = bytes([p])
    put(table[prefix])
    put(end)
    assert codes[0] > 4096 + 1000, codes[0]  # the table filled and was used on
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([code_size])
    for at in range(0, len(out), 255):
        piece = out[at:at + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b"\0")


def noise(count, colours):
    x, out = 1, bytearray()
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) % colours)
    return bytes(out)


def gif_seeds():
    # 80 x 75 pixels of 256 colours: the table fills after some 3,840 codes and about 1,500 more
    # follow without a clear code.
    w, h = 80, 75
    data = lzw_deferred_clear(noise(w * h, 256), 8)
    colours = b"".join(bytes([i, 255 - i, (i * 7) & 0xFF]) for i in range(256))
    screen = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + colours
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + data
    write("gif/deferred_clear.gif", screen + image + b"\x3B")
    # The LZW target: 64 x 64 pixels (its first bytes pick the shape), not interlaced, 8 bits.
    write("lzw/gif_deferred_clear", bytes([63, 63, 14, 63]) + lzw_deferred_clear(noise(6000, 256), 8))


def gif_compose_seeds():
    # Frames of one pixel's data (the rest of a larger frame stays the first colour) with their
    # position, size, disposal method and transparency, on a screen of black and white.
    def animation(w, h, frames):
        g = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255])
        for x, y, fw, fh, disposal, transparent in frames:
            g += bytes([0x21, 0xF9, 4, (disposal << 2) | transparent, 5, 0, 1, 0])
            g += b"\x2C" + struct.pack("<HHHHB", x, y, fw, fh, 0) + b"\x02\x02\x44\x01\x00"
        return g + b"\x3B"

    write("gif_compose/huge_screen_small_frames.gif", animation(60000, 60000, [(5, 5, 1, 1, 1, 0), (9, 9, 1, 1, 3, 1)]))
    write("gif_compose/frames_past_the_screen.gif",
          animation(4, 3, [(2, 1, 5, 4, 2, 0), (60000, 2, 3, 3, 3, 1), (0, 0, 65535, 1, 1, 0)]))
    whole = animation(6, 6, [(0, 0, 6, 6, 1, 0), (1, 1, 2, 2, 3, 1), (2, 2, 3, 3, 2, 0)])
    write("gif_compose/cut_in_the_last_frame.gif", whole[:-4])
    # 16 x 16 pixels of four colours in 3-bit codes (a clear code before every two pixels, so the
    # width stays), the file ending 20 bytes into the first data sub-block.
    acc, bits, codes = 0, 0, bytearray()
    pixels = noise(16 * 16, 4)
    for code in [c for i in range(0, len(pixels), 2) for c in (4, pixels[i], pixels[i + 1])] + [5]:
        acc |= code << bits
        bits += 3
        while bits >= 8:
            codes.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    codes.append(acc & 0xFF)
    data = bytes([2]) + b"".join(bytes([len(codes[i:i + 255])]) + codes[i:i + 255] for i in range(0, len(codes), 255)) + b"\0"
    screen = b"GIF89a" + struct.pack("<HHBBB", 16, 16, 0x81, 0, 0) + bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, 16, 16, 0) + data
    write("gif_compose/cut_inside_a_sub_block.gif", (screen + image)[:len(screen) + 10 + 2 + 20])


# ---- Damaged picture data ---------------------------------------------------------------------

def lsb_codes(codes):
    """Codes of the given widths, least significant bit first, as bytes."""
    acc, bits = 0, 0
    for code, width in codes:
        acc |= code << bits
        bits += width
    return acc.to_bytes((bits + 7) // 8, "little")


def damage_seeds():
    screen = b"GIF89a" + struct.pack("<HHBBB", 4, 2, 0x80, 0, 0) + bytes([255, 0, 0, 0, 0, 255])
    # Code size 2 (clear 4, end 5): clear, four pixels of index 1, clear, then 7, past the table.
    data = lsb_codes([(4, 3), (1, 3), (1, 3), (1, 3), (1, 4), (4, 4), (7, 3)])
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, 4, 2, 0) + bytes([2, len(data)]) + data + b"\0"
    write("gif/code_past_table_after_clear.gif", screen + image + b"\x3B")
    # Clear, four pixels of index 1, the end code: half the picture, in a whole file.
    data = lsb_codes([(4, 3), (1, 3), (1, 3), (1, 3), (1, 4), (5, 4)])
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, 4, 2, 0) + bytes([2, len(data)]) + data + b"\0"
    write("gif/codes_end_before_the_picture.gif", screen + image + b"\x3B")

    # 4 x 4 grey, one LZW strip: a clear code, then 300 (past the table) in 9-bit codes.
    SHORT, LONG = 3, 4
    lzw = ((256 << 9 | 300) << 6).to_bytes(3, "big") + bytes(5)
    write("tiff/lzw_first_strip_damaged.tif",
          tiff([(256, LONG, 1, 4), (257, LONG, 1, 4), (258, SHORT, 1, 8), (259, SHORT, 1, 5), (262, SHORT, 1, 1),
                (273, LONG, 1, 8), (277, SHORT, 1, 1), (278, LONG, 1, 4), (279, LONG, 1, len(lzw))], lzw))

    idat = zlib.compress(b"".join(b"\0" + bytes(range(y, y + 24)) for y in range(8)))
    whole = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) +
             png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))
    write("png/cut_before_the_first_row.png", whole[:whole.index(b"IDAT") + 4 + 6])

    def pcx(bits, planes, per_line, w, h):
        return (struct.pack("<BBBBHHHHHH", 0x0A, 5, 1, bits, 0, 0, w - 1, h - 1, 72, 72) + bytes(48) +
                struct.pack("<BBHH", 0, planes, per_line, 1) + bytes(58))
    # Three planes of 6 bytes, one row: a run of 10 fills the red line and 4 of the green.
    write("pcx/run_past_its_line.pcx", pcx(8, 3, 6, 6, 1) + bytes([0xCA, 9, 1, 2, 0xC6, 3]))
    lines = b"".join(bytes([0xC4, (30 + p * 60) & 0xFF]) if p < 3 else bytes([0, 128, 0xC1, 255, 64])
                     for y in range(2) for p in range(4))
    write("pcx/four_planes_with_alpha.pcx", pcx(8, 4, 4, 4, 2) + lines)

    # 4 x 2 true colour, run-length coded: a run of 4, then a run of 8 where 4 pixels are left.
    tga_header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 4, 2, 24, 0x20)
    write("tga/packet_past_the_picture.tga", tga_header + bytes([0x83, 1, 2, 3, 0x87, 4, 5, 6]))
    # 4 x 2 pixels of 1-5-5-5 bits with 1 attribute bit: a run of 3 opaque red, then 5 raw pixels
    # whose top bit goes clear and set in turn.
    tga_header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 4, 2, 16, 0x21)
    raw = b"".join(struct.pack("<H", 0x03E0 | i | (0x8000 if i % 2 else 0)) for i in range(5))
    write("tga/attribute_bit_16.tga", tga_header + bytes([0x82]) + struct.pack("<H", 0xFC00) + bytes([0x04]) + raw)

    def icon_entry(w, h, bits, colours, size, offset):
        return struct.pack("<BBBBHHII", w, h, colours, 0, 1, bits, size, offset)

    def icon_bitmap(w, h, bits, palette, rows, mask, header_size=40):
        return (struct.pack("<IiiHHIIiiII", header_size, w, h * 2, 1, bits, 0, 0, 0, 0, len(palette), 0) +
                b"".join(bytes([b, g, r, 0]) for r, g, b in palette) + rows + mask)
    one_bit = icon_bitmap(8, 8, 1, [(255, 0, 0), (0, 0, 255)], bytes([0x55, 0, 0, 0] * 8), bytes([0x0F, 0, 0, 0] * 8))
    write("ico/one_bit_two_colours.ico", struct.pack("<HHH", 0, 1, 1) + icon_entry(8, 8, 1, 2, len(one_bit), 22) +
          one_bit)
    small = icon_bitmap(16, 16, 24, [], bytes([90, 160, 30] * 16 * 16), bytes(4 * 16))
    large = icon_bitmap(32, 32, 24, [], bytes([200, 40, 40] * 32 * 32), bytes(4 * 32), header_size=7)
    directory = struct.pack("<HHH", 0, 1, 2) + icon_entry(32, 32, 24, 0, len(large), 6 + 32) + \
        icon_entry(16, 16, 24, 0, len(small), 6 + 32 + len(large))
    write("ico/largest_entry_damaged.ico", directory + large + small)


def stream_check_seeds():
    """Streams whose own check or end says they are damaged, the file around them whole."""
    SHORT, LONG = 3, 4
    rows = bytes(range(0, 160, 10))
    for name, strip in (("deflate_check_wrong", zlib.compress(rows)[:-1] + bytes([zlib.compress(rows)[-1] ^ 1])),
                        ("deflate_stream_unended", zlib.compress(rows)[:-4])):
        write("tiff/" + name + ".tif",
              tiff([(256, LONG, 1, 4), (257, LONG, 1, 4), (258, SHORT, 1, 8), (259, SHORT, 1, 8), (262, SHORT, 1, 1),
                    (273, LONG, 1, 8), (277, SHORT, 1, 1), (278, LONG, 1, 4), (279, LONG, 1, len(strip))], strip))

    data = zlib.compress(b"".join(b"\0" + bytes(range(y, y + 24)) for y in range(8)))
    data = data[:-1] + bytes([data[-1] ^ 1])
    header = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0))
    write("png/check_in_a_chunk_of_its_own.png",
          header + png_chunk(b"IDAT", data[:-4]) + png_chunk(b"IDAT", data[-4:]) + png_chunk(b"IEND", b""))
    text = png_chunk(b"tEXt", b"Comment\0damaged")
    text = text[:-1] + bytes([text[-1] ^ 1])
    whole = zlib.compress(b"".join(b"\0" + bytes(range(y, y + 24)) for y in range(8)))
    write("png/text_crc_wrong.png", header + text + png_chunk(b"IDAT", whole) + png_chunk(b"IEND", b""))

    # 64 x 64 grey, one-bit codes (a block is two zero bits); sixteen one bits in the middle.
    quant = jpeg_segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = jpeg_segment(0xC0, struct.pack(">BHHB", 8, 64, 64, 1) + bytes([1, 0x11, 0]))
    one_code = bytes([1] + [0] * 15)
    tables = jpeg_segment(0xC4, bytes([0x00]) + one_code + bytes([0])) + \
        jpeg_segment(0xC4, bytes([0x10]) + one_code + bytes([0]))
    scan = jpeg_segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0]))
    write("jpeg/bad_huffman_code.jpg", b"\xFF\xD8" + quant + frame + tables + scan + bytes(6) +
          b"\xFF\x00\xFF\x00" + bytes(6) + b"\xFF\xD9")


# ---- EMF ----------------------------------------------------------------------------------------

def emf_record(kind, fields, tail=b""):
    body = b"".join(struct.pack("<I", f & 0xFFFFFFFF) for f in fields) + tail
    return struct.pack("<II", kind, 8 + len(body)) + body


def emf_seeds():
    # A 2 x 2 24-bit bitmap stretched from the source rectangle (0, -2^31, 2, 2).
    dib = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0) + bytes([0, 255, 0, 0, 255, 0, 0, 0]) * 2
    stretch = emf_record(81, [0, 0, 0, 0, 0, 0, 0, -2 ** 31, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 40, 40], dib)
    records = stretch + emf_record(14, [0, 0, 20])
    header_fields = [0, 0, 100, 100, 0, 0, 2645, 2645, 0x464D4520, 0x10000, 0, 0, 1, 0, 0, 0, 1024, 768, 270, 203]
    header = emf_record(1, header_fields)
    n = len(header) + len(records)
    header = header[:48] + struct.pack("<II", n, 2) + header[56:]
    write("emf/stretchdibits_far_source", header + records)


def move_journal_seeds():
    # A record whose old name escapes a NUL, which no name holds.
    write("move_journal/escaped_nul_name", b"move\t%/home/u/a%00.jpg\t/home/u/b.jpg\t\n")


def exif_seeds():
    orientation = struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0)
    write("exif/entries_past_the_block", b"Exif\0\0II*\0" + struct.pack("<IH", 8, 65535) + orientation)
    write("exif/directory_in_the_header", b"Exif\0\0II*\0" + struct.pack("<IH", 0, 1) + orientation)


# ---- Rich edit steps ---------------------------------------------------------------------------

def rich_steps(*steps):
    """Steps of fuzz/rich_edit.cpp: each a code and its argument bytes."""
    return b"".join(bytes([code]) + bytes(args) for code, *args in steps)


def rich_text(loaded, *paragraphs):
    """A text set whole (or loaded) of up to four paragraphs, each (class and flags, jitter, seed):
    class 0 short, 1 about a piece, 2 over it, 3 two and a half pieces and more; flag 4 spaces,
    flag 8 astral."""
    head = (len(paragraphs) - 1) | (0x80 if loaded else 0)
    return (0, head, *[b for p in paragraphs for b in p])


def rich_select(start, length):
    return (2, *struct.pack(">I", start)[1:], *struct.pack(">I", length)[1:])


# The target's pieces (kPiece in fuzz/rich_edit.cpp): the seeds' positions follow them.
RICH_PIECE = 16


def rich_edit_seeds():
    delete, ime, undo = (3,), (6, 0), (7,)
    piece = RICH_PIECE
    # A line of 10 characters, then a paragraph of two and a half pieces without spaces (cut at each
    # piece's bound): its first block holds [11, 11 + piece), its second starts at 11 + piece.
    line_and_paragraph = ((0, 10, 0), (3, 0, 0))
    # From a character into the first block, a piece's length: into the second.
    into_second = rich_select(12, piece)
    write("rich_edit/joined_into_a_piece",
          rich_steps(rich_text(False, *line_and_paragraph), into_second, delete, ime))
    write("rich_edit/taken_away_into_a_piece",
          rich_steps(rich_text(False, *line_and_paragraph), into_second, (6, 5), ime))
    # From inside the second piece into the line of 6 characters after the paragraph (the text
    # under four pieces, set whole).
    line_after = 12 + piece * 5 // 2
    write("rich_edit/joined_from_a_piece",
          rich_steps(rich_text(False, *line_and_paragraph, (0, 6, 0)),
                     rich_select(11 + piece + 3, line_after + 2 - (11 + piece + 3)), delete, ime))
    # (Each paragraph as long as its class allows, so that the steps go on while the others run.)
    write("rich_edit/in_steps_with_every_step",
          rich_steps(rich_text(True, (2 | 4 | 8, 2 * piece - 1, 3), (0, 15, 1), (3 | 4, piece - 1, 2),
                               (1 | 8, 15, 5)),
                     (8, 1), (1, 0x40, 0, 100), (5, 3), (3,), (4,), (8, 3), (6, 1), (1, 0x20, 0, 0x90), (9,),
                     (10, 1), (5, 29), undo, (12, 40, 40), (11, 1, 0), (8, 7), (1, 0x10, 0, 0xC8), delete, ime))
    # A paragraph of a piece and more, a space every second character (so its first block ends
    # after the space at piece - 1), then a line; the paste covers the second block's start.
    write("rich_edit/pasted_large_and_undone",
          rich_steps(rich_text(False, (2 | 4, 10, 0), (0, 5, 0)), rich_select(piece - 2, 4), (11, 3 | 8, 9),
                     (8, 2), (5, 0), undo, (8, 7), undo, (1, 0x80, 0, 0xFF), (6, 3)))
    write("rich_edit/dropped_beside_a_piece_start",
          bytes.fromhex("00830ec803001401837af701d061000001350064050303040803063d"
                        "ffdfff6ff6f5a2a2a2070c28280b01000807011000c8030600"))
    write("rich_edit/committed_over_a_kept_selection",
          bytes.fromhex("00020300000309010314020200001e676c7970682d64690000c80c28"
                        "28020200001e0000c80c2808070807"))
    # Three paragraphs of two and a half pieces and more, put together in steps; dropped on before
    # the first step, over a selection inside its part.
    write("rich_edit/dropped_before_the_first_step",
          rich_steps(rich_text(False, (3, 0, 0), (3, 9, 1), (3, 20, 2)), rich_select(piece // 2, piece * 3),
                     (12, 40, 40), (8, 7), (8, 7)))

if __name__ == "__main__":
    png_seeds()
    write("jpeg/progressive_declaring_16000.jpg", jpeg_seed(True))
    write("jpeg/baseline_declaring_16000.jpg", jpeg_seed(False))
    write("jpeg/twelve_bit_samples.jpg", jpeg_seed(False).replace(struct.pack(">BHH", 8, 16000, 16000),
                                                                  struct.pack(">BHH", 12, 8, 8), 1))
    tiff_seeds()
    bmp_ico_seeds()
    save_keeps_seeds()
    gif_seeds()
    gif_compose_seeds()
    damage_seeds()
    stream_check_seeds()
    emf_seeds()
    exif_seeds()
    move_journal_seeds()
    rich_edit_seeds()
