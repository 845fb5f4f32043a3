// The file lists of drag and drop: DROPFILES blocks, URI lists and the file managers' copied files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/byte_order.h"
#include "framework/drop_files.h"

using namespace std::string_literals;

namespace {

// Copies the string's bytes unchanged, so the zeros inside the "s" literals stay in the block; a
// plain char pointer would stop at the first one.
std::vector<uint8_t> TextBytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Builds the 20-byte DROPFILES header: the list's offset as little-endian 32 bits at byte 0, the
// drop point and non-client flag left zero, and the wide flag at byte 16, 1 when the paths are
// UTF-16.
std::vector<uint8_t> Header(uint32_t Offset, bool Wide) {
    std::vector<uint8_t> b(20, 0);
    StoreLE32(b.data(), Offset);
    StoreLE32(b.data() + 16, Wide ? 1 : 0);
    return b;
}

// Takes its first argument by value, so it can append to that copy and return it without changing
// the caller's vector.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes each UTF-16 code unit as two bytes, low byte first. A character outside the Basic
// Multilingual Plane stays two units, its surrogate pair.
std::vector<uint8_t> Wide(const std::u16string& s) {
    std::vector<uint8_t> b;
    for (char16_t c : s) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    return b;
}

// Paths that need care in every format: a space, a percent sign and a hash need escaping in URLs,
// the accented and CJK letters are several UTF-8 bytes, and the emoji is a surrogate pair in
// UTF-16.
const std::vector<std::string> kAwkward = {"/tmp/a b.jpg", "/tmp/100%.png", "/tmp/#1 ü 日本.txt", "/tmp/😀"};

}  // namespace

TEST(DropFilesTest, BlocksOfBothWidthsReadAndWriteBack) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        std::vector<uint8_t> block = WriteDropFiles(kAwkward, wide);
        std::vector<std::string> paths;
        TDropFilesInfo info;
        // The info out-parameter reports which width the block held, so the loop checks both the
        // paths and that flag.
        ASSERT_TRUE(ReadDropFiles(block.data(), block.size(), paths, &info));
        EXPECT_EQ(paths, kAwkward);
        EXPECT_EQ(info.Wide, wide);
    }
    // The 8-bit block has the size the drag source gives it: header, each path and its zero, a zero.
    EXPECT_EQ(WriteDropFiles({"/a", "/bc"}).size(), 20u + 3 + 4 + 1);
    // A wide block of another program, with a pair of surrogates, and a header whose list starts
    // further on.
    std::vector<uint8_t> other = Cat(Cat(Header(24, true), {9, 9, 9, 9}), Wide(u"/x/\u00e9\U0001F600\0/y\0\0"s));
    // The header puts the list at offset 24, so the four 9 bytes after the 20-byte header must be
    // skipped rather than read as a path.
    std::vector<std::string> paths;
    ASSERT_TRUE(ReadDropFiles(other.data(), other.size(), paths));
    // The wide units come back as UTF-8, the pair joined into one character, and the double zero
    // after "/y" ends the list.
    EXPECT_EQ(paths, (std::vector<std::string>{"/x/é😀", "/y"}));
}

TEST(DropFilesTest, MalformedBlocksAreRefusedWhole) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Block;
    };
    // Two paths, each ended by a zero, and a final zero that ends the list; several cases wrap it
    // in a wrong header.
    const std::vector<uint8_t> good = TextBytes("/a\0/b\0\0"s);
    // Worked cases: offset 16 points inside the 20-byte header; with offset 40 the block is 20 + 7
    // = 27 bytes, so the list would start past its end.
    const Case cases[] = {
        {"shorter than the header", std::vector<uint8_t>(19, 0)},
        {"list inside the header", Cat(Header(16, false), good)},
        {"list past the end", Cat(Header(40, false), good)},
        {"a path runs off the end", Cat(Header(20, false), TextBytes("/a"))},
        {"no empty path at the end", Cat(Header(20, false), TextBytes("/a\0"s))},
        {"no file at all", Cat(Header(20, false), {0})},
        {"a relative path", Cat(Header(20, false), TextBytes("/a\0b\0\0"s))},
        {"wide, odd byte at the end", Cat(Header(20, true), {'/', 0, 'a'})},
        {"wide, lone low surrogate", Cat(Header(20, true), Wide(u"/\xDC00\0\0"s))},
        {"wide, high surrogate without its pair", Cat(Header(20, true), Wide(u"/\xD800x\0\0"s))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The output starts non-empty, so each refusal must also clear it rather than keep old
        // entries or a partial list.
        std::vector<std::string> paths{"stale"};
        EXPECT_FALSE(ReadDropFiles(c.Block.data(), c.Block.size(), paths));
        EXPECT_TRUE(paths.empty());
    }
}

TEST(DropFilesTest, FileURLsNameLocalPathsOnly) {
    // Zero-filled and given one byte less than its size, so the host name stays zero-terminated
    // even if it is cut.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    struct Case {
        std::string URL;
        const char* Path;  // nullptr: refused
    };
    // Accepted: an empty host, "localhost" in any case, this machine's name, or no host at all,
    // with %20, %25, %23 and %C3%BC decoded. Refused: other hosts and schemes, no path, a relative
    // path, a short or non-hex escape, an escaped zero, and a fragment or a query.
    const Case cases[] = {
        {"file:///tmp/a%20b%25%23%C3%BC", "/tmp/a b%#ü"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"FILE://LOCALHOST/tmp/x", "/tmp/x"},
        {std::string("file://") + host + "/tmp/x", "/tmp/x"},
        {"file:/tmp/x", "/tmp/x"},
        {"file://elsewhere.example/tmp/x", nullptr},
        {"http://localhost/tmp/x", nullptr},
        {"trash:///x", nullptr},
        {"file://", nullptr},
        {"file:tmp/x", nullptr},
        {"file:///tmp/a%2", nullptr},
        {"file:///tmp/a%zz", nullptr},
        {"file:///tmp/a%00b", nullptr},
        {"file:///tmp/a#b", nullptr},
        {"file:///tmp/a?b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        std::string path;
        // On refusal the path must also come back empty, not half decoded.
        EXPECT_EQ(FileURLToPath(c.URL, path), c.Path != nullptr);
        EXPECT_EQ(path, c.Path ? c.Path : "");
    }
}

TEST(DropFilesTest, UriListsAndCopiedFilesRoundTripAndRefuseAnyForeignLine) {
    const std::string list = WriteUriList(kAwkward);
    // The first line, cut at its CR LF, shows the space escaped as %20.
    EXPECT_EQ(list.substr(0, list.find("\r\n")), "file:///tmp/a%20b.jpg");
    std::vector<std::string> paths;
    ASSERT_TRUE(ReadUriList(list, paths));
    EXPECT_EQ(paths, kAwkward);
    // Comments, bare line feeds and the NUL some programs end with are taken.
    ASSERT_TRUE(ReadUriList("# from a file manager\nfile:///a\n\nfile:///b\0"s, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/b"}));
    // One line that is not a local file refuses the list; so does a list without a file.
    for (const std::string& bad :
         std::vector<std::string>{"file:///a\r\nhttp://x/b\r\n", "# nothing\r\n", "", "file:///a\0b"s}) {
        // The last list has its NUL in the middle, not at the end. Each refusal must also clear
        // the paths left by the read before.
        EXPECT_FALSE(ReadUriList(bad, paths));
        EXPECT_TRUE(paths.empty());
    }

    // Starts true, so the next read must set it to false for a copied list.
    bool cut = true;
    ASSERT_TRUE(ReadGnomeCopiedFiles(WriteGnomeCopiedFiles(kAwkward, false), paths, cut));
    EXPECT_EQ(paths, kAwkward);
    EXPECT_FALSE(cut);
    ASSERT_TRUE(ReadGnomeCopiedFiles("cut\nfile:///a", paths, cut));
    EXPECT_TRUE(cut);
    // The operation word, then one URL per line joined by a line feed, with no break after the
    // last.
    EXPECT_EQ(WriteGnomeCopiedFiles({"/a b"}, true), "cut\nfile:///a%20b");
    // An unknown operation word, no operation line, no file, or a URL that is not a local file
    // refuses the whole text.
    for (const char* bad : {"move\nfile:///a", "file:///a", "copy", "copy\nhttp://x/"})
        EXPECT_FALSE(ReadGnomeCopiedFiles(bad, paths, cut)) << bad;
}
