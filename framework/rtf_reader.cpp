// The RTF reader: one pass over the data with a stack of group states. Character and paragraph
// formatting, the font and colour tables, bullets, \'hh bytes in the code page in force (the
// document's \ansicpg or the font's \fcharset) and \uN with its \ucN fallback are read; pictures,
// \bin data, \* destinations and the other non-text destinations are skipped, and the content of
// the document that skips (tables but for their text, pictures, objects, fields ...) is named in
// the document's Dropped, as is each kind of formatting a control word sets that the document
// cannot hold (PassedOverKind). The list table is read for whether a list item is numbered.

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <unordered_map>

#include "framework/rich_text.h"
#include "framework/sysutils.h"

namespace {

constexpr int kMaxDepth = 256;
constexpr int kDefaultHalfPoints = 24;

// Numbering: an old-style {\pn ...} paragraph numbering; ListTable and ListOverrides: the list
// definitions and the list numbers (\ls) paragraphs name.
enum class TDest : uint8_t { Text, Skip, FontTable, ColorTable, Numbering, ListTable, ListOverrides };

// A character that is text as it stands: printable ASCII that starts no group, control or escape.
constexpr bool IsPlainChar(char C) { return C >= 0x20 && C < 0x7F && C != '\\' && C != '{' && C != '}'; }

// clang-format off
enum class TKw : uint8_t {
    Unknown,
    Rtf, AnsiCpg, Deff, FontTable, ColorTable, F, FCharset, FCpg, Red, Green, Blue,
    B, I, Ul, UlNone, Strike, Fs, Cf, Plain, Ql, Qr, Qc, Qj, Par, Pard, Line, Tab, Cell, Row, InTable,
    Pn, PnLvlBlt, PnNumbered, PnText, ListText, Ls, Ilvl, ListTable, ListOverrideTable, List, ListLevel, LevelNfc,
    ListId, U, Uc, Bin, SkipDest, NoSuperSub,
    EmDash, EnDash, Bullet, LQuote, RQuote, LDblQuote, RDblQuote, EmSpace, EnSpace, QmSpace, Zwj, Zwnj,
};
// clang-format on

// clang-format off
const std::unordered_map<std::string_view, TKw>& Keywords() {
    static const std::unordered_map<std::string_view, TKw> table = [] {
        std::unordered_map<std::string_view, TKw> m{
            {"rtf", TKw::Rtf}, {"ansicpg", TKw::AnsiCpg}, {"deff", TKw::Deff}, {"fonttbl", TKw::FontTable},
            {"colortbl", TKw::ColorTable}, {"f", TKw::F}, {"fcharset", TKw::FCharset}, {"cpg", TKw::FCpg},
            {"red", TKw::Red}, {"green", TKw::Green}, {"blue", TKw::Blue}, {"b", TKw::B}, {"i", TKw::I},
            {"ul", TKw::Ul}, {"uld", TKw::Ul}, {"uldb", TKw::Ul}, {"uldash", TKw::Ul}, {"uldashd", TKw::Ul},
            {"uldashdd", TKw::Ul}, {"ulth", TKw::Ul}, {"ulw", TKw::Ul}, {"ulwave", TKw::Ul},
            {"ulnone", TKw::UlNone}, {"strike", TKw::Strike}, {"fs", TKw::Fs}, {"cf", TKw::Cf},
            {"plain", TKw::Plain}, {"ql", TKw::Ql}, {"qr", TKw::Qr}, {"qc", TKw::Qc}, {"qj", TKw::Qj},
            {"qd", TKw::Qj}, {"par", TKw::Par}, {"sect", TKw::Par}, {"page", TKw::Par}, {"pard", TKw::Pard},
            {"line", TKw::Line}, {"tab", TKw::Tab}, {"cell", TKw::Cell}, {"nestcell", TKw::Cell},
            {"row", TKw::Row}, {"nestrow", TKw::Row}, {"trowd", TKw::InTable}, {"intbl", TKw::InTable},
            {"pn", TKw::Pn}, {"pnlvlblt", TKw::PnLvlBlt}, {"pntext", TKw::PnText},
            {"pnlvlbody", TKw::PnNumbered}, {"pnlvlcont", TKw::PnNumbered}, {"pnlvl", TKw::PnNumbered},
            {"listtext", TKw::ListText}, {"ls", TKw::Ls}, {"ilvl", TKw::Ilvl}, {"listtable", TKw::ListTable},
            {"listoverridetable", TKw::ListOverrideTable}, {"list", TKw::List},
            {"listlevel", TKw::ListLevel}, {"levelnfc", TKw::LevelNfc}, {"levelnfcn", TKw::LevelNfc},
            {"listid", TKw::ListId}, {"nosupersub", TKw::NoSuperSub}, {"u", TKw::U}, {"uc", TKw::Uc},
            {"bin", TKw::Bin},
            {"emdash", TKw::EmDash}, {"endash", TKw::EnDash}, {"bullet", TKw::Bullet},
            {"lquote", TKw::LQuote}, {"rquote", TKw::RQuote}, {"ldblquote", TKw::LDblQuote},
            {"rdblquote", TKw::RDblQuote}, {"emspace", TKw::EmSpace}, {"enspace", TKw::EnSpace},
            {"qmspace", TKw::QmSpace}, {"zwj", TKw::Zwj}, {"zwnj", TKw::Zwnj},
        };
        // Destinations whose content is not the document's text.
        for (std::string_view d :
             {"stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
              "footerl", "footerr", "footerf", "footnote", "annotation", "themedata", "colorschememapping",
              "latentstyles", "datastore", "xmlnstbl", "revtbl", "rsidtbl",
              "generator", "pntxta", "pntxtb", "fldinst", "filetbl", "private", "userprops", "docvar",
              "shpinst", "shprslt", "nonshppict", "mmathPr", "background", "pgdsctbl", "template", "xe", "tc",
              "txe", "bkmkstart", "bkmkend", "comment", "title", "subject", "author", "operator", "keywords",
              "doccomm", "company", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "objdata",
              "fldtype", "falt", "panose", "leveltext", "levelnumbers", "listname", "atnid", "atnauthor"})
            m.emplace(d, TKw::SkipDest);
        return m;
    }();
    return table;
}
// clang-format on

// The content of the document that a skipped destination holds, as Dropped names it ("" for
// none: style sheets, document properties, list definitions and the like only describe it).
std::string_view DroppedContentOf(std::string_view Destination) {
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"pict", "pictures"},
        {"shppict", "pictures"},
        {"nonshppict", "pictures"},
        {"shp", "pictures"},
        {"shpinst", "pictures"},
        {"shprslt", "pictures"},
        {"object", "objects"},
        {"objdata", "objects"},
        {"fldinst", "fields"},
        {"header", "headers and footers"},
        {"headerl", "headers and footers"},
        {"headerr", "headers and footers"},
        {"headerf", "headers and footers"},
        {"footer", "headers and footers"},
        {"footerl", "headers and footers"},
        {"footerr", "headers and footers"},
        {"footerf", "headers and footers"},
        {"footnote", "footnotes"},
        {"annotation", "comments"},
        {"atnid", "comments"},
        {"atnauthor", "comments"},
    };
    const auto it = table.find(Destination);
    return it == table.end() ? std::string_view() : it->second;
}

// Formatting the document cannot hold, each kind a bit: a control word that sets one is read but
// not kept, and the document then lacks it. The kinds of a character's or a paragraph's formatting
// count once text is read in them (as the character and paragraph formats do), the others where
// the control stands.
enum : uint32_t {
    ukNumbered = 1u << 0,
    ukSuperSub = 1u << 1,
    ukHighlight = 1u << 2,
    ukIndents = 1u << 3,
    ukSpacing = 1u << 4,
    ukTabStops = 1u << 5,
    ukBorders = 1u << 6,
    ukCharSpacing = 1u << 7,
    ukCaps = 1u << 8,
    ukHidden = 1u << 9,
    ukEffects = 1u << 10,
    ukLineStyles = 1u << 11,
    ukDirection = 1u << 12,
    ukPage = 1u << 13,
    ukTables = 1u << 14,
    ukOther = 1u << 15,
    ukKinds = 16,
};
constexpr uint32_t kCharKinds = ukSuperSub | ukHighlight | ukCharSpacing | ukCaps | ukHidden | ukEffects | ukLineStyles;
constexpr uint32_t kParaKinds = ukNumbered | ukIndents | ukSpacing | ukTabStops | ukBorders | ukDirection;
// A list item's indent and the tab stop after its bullet belong to the bullet, which is written
// with an indent of its own.
constexpr uint32_t kListItemKinds = ukIndents | ukTabStops;

// How Dropped names each kind.
// clang-format off
constexpr std::array<std::string_view, ukKinds> kUnkeptNames{
    "numbered lists", "sub- and superscripts", "highlighting", "indents", "paragraph spacing", "tab stops",
    "borders and shading", "character spacing", "capitals", "hidden text", "text effects", "underline styles",
    "right-to-left paragraphs", "page layout", "tables", "other formatting",
};
// clang-format on

// The kind of formatting a control word the reader does not act on sets (0: none the document
// shows: document properties, revision marks, languages, the fonts of other scripts, pagination
// hints and the like). A word given with the parameter 0 sets nothing ("\li0", "\caps0"), nor
// "\charscalex100". A word of none of these sets "other formatting"; one that starts with "tr"
// or "cl" is a table row's or cell's.
// clang-format off
uint32_t PassedOverKind(std::string_view Word) {
    static const std::unordered_map<std::string_view, uint32_t> table = [] {
        std::unordered_map<std::string_view, uint32_t> m;
        const std::pair<uint32_t, std::vector<std::string_view>> kinds[] = {
            {ukSuperSub, {"super", "sub", "up", "dn"}},
            {ukHighlight, {"highlight", "cb", "chcbpat", "chshdng"}},
            {ukIndents, {"li", "ri", "fi", "lin", "rin", "culi", "curi", "cufi"}},
            {ukSpacing, {"sb", "sa", "sl", "sbauto", "saauto", "lisb", "lisa"}},
            {ukTabStops, {"tx", "tb"}},
            {ukBorders, {"brdrt", "brdrb", "brdrl", "brdrr", "brdrbtw", "brdrbar", "box", "shading", "cbpat",
                         "cfpat", "chbrdr", "bghoriz", "bgvert", "bgfdiag", "bgbdiag", "bgcross", "bgdcross",
                         "bgdkhoriz", "bgdkvert", "bgdkfdiag", "bgdkbdiag", "bgdkcross", "bgdkdcross"}},
            {ukCharSpacing, {"expnd", "expndtw", "charscalex", "fittext"}},
            {ukCaps, {"caps", "scaps"}},
            {ukHidden, {"v", "webhidden"}},
            {ukEffects, {"outl", "shad", "embo", "impr", "striked", "animtext"}},
            {ukLineStyles, {"uld", "uldb", "uldash", "uldashd", "uldashdd", "ulth", "ulw", "ulwave", "ulhwave",
                            "ululdbwave", "ulhair", "ulldash", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                            "ulthldash", "ulc"}},
            {ukDirection, {"rtlpar"}},
            {ukPage, {"paperw", "paperh", "margl", "margr", "margt", "margb", "landscape", "gutter", "margmirror",
                      "pgwsxn", "pghsxn", "marglsxn", "margrsxn", "margtsxn", "margbsxn", "guttersxn", "lndscpsxn",
                      "cols", "colsx", "colno", "colw", "colsr", "linebetcol", "sbkpage", "sbkcol", "sbkodd",
                      "sbkeven", "titlepg", "headery", "footery", "page", "sect", "column", "pagebb", "vertalc",
                      "vertalb", "vertalj", "pgbrdrt", "pgbrdrb", "pgbrdrl", "pgbrdrr", "pgnstarts", "pgnrestart",
                      "linemod", "linex", "linestarts", "lineppage", "linerestart", "linecont", "nowidctlpar"}},
            {ukTables, {"cellx", "lastrow", "irow", "irowband", "tblind", "tblindtype", "tcelld", "tdfrmtxtLeft",
                        "tdfrmtxtRight", "tdfrmtxtTop", "tdfrmtxtBottom", "tabsnoovrlp", "tphcol", "tphmrg",
                        "tphpg", "tposnegx", "tposnegy", "tposx", "tposxc", "tposxi", "tposxl", "tposxo",
                        "tposxr", "tposy", "tposyb", "tposyc", "tposyil", "tposyin", "tposyout", "tposyt",
                        "tpvmrg", "tpvpara", "tpvpg", "ltrrow", "rtlrow", "itap"}},
            {0, {"rtf", "ansi", "mac", "pc", "pca", "deflang", "deflangfe", "adeflang", "adeflangfe", "deftab",
                 "viewkind", "viewscale", "viewzk", "viewbksp", "fet", "ftnbj", "ftnnar", "ftnnalc", "ftnnauc",
                 "ftnnrlc", "ftnnruc", "ftnrstcont", "ftnrestart", "ftnrstpg", "ftnstart", "aenddoc", "aendnotes",
                 "aftnbj", "aftnnar", "aftnnalc", "aftnnauc", "aftnnrlc", "aftnnruc", "aftnrstcont",
                 "aftnrestart", "aftnstart", "endnotes", "enddoc", "sftnbj", "sftnnar", "sftnnalc", "sftnnauc",
                 "sftnnrlc", "sftnnruc", "sftnrstcont", "sftnrestart", "sftnrstpg", "sftnstart", "saftnnar",
                 "saftnnalc", "saftnnauc", "saftnnrlc", "saftnnruc", "saftnrstcont", "saftnrestart",
                 "saftnstart", "endnhere", "sectd", "sectunlocked", "sbknone", "pgndec", "pgnucrm", "pgnlcrm",
                 "pgnucltr", "pgnlcltr", "pgncont", "sectdefaultcl", "sectlinegrid", "sectspecifyl",
                 "sectspecifycl", "sectspecifygen", "sectrsid", "formshade", "formprot", "hyphauto", "hyphhotz",
                 "hyphcaps", "hyphconsec", "hyphpar", "widowctrl", "widctlpar", "wrapdefault",
                 "aspalpha", "aspnum", "faauto", "faroman", "favar", "facenter", "fahang", "adjustright",
                 "s", "cs", "ds", "ts", "sbasedon", "snext", "slink", "sqformat", "spriority", "ssemihidden",
                 "sunhideused", "slmult", "ltrpar", "ltrch", "rtlch", "ltrsect", "rtlsect", "ltrdoc", "rtldoc",
                 "loch", "hich", "dbch", "af", "afs", "ab", "ai", "aul", "acf", "alang", "lang", "langfe",
                 "langnp", "langfenp", "noproof", "cgrid", "fcs", "insrsid", "charrsid", "pararsid", "rsid",
                 "delrsid", "styrsid", "tblrsid", "rsidroot", "keep", "keepn", "noline", "nooverflow",
                 "contextualspace", "nosnaplinegrid", "snaptogridincell", "outlinelevel", "kerning", "jclisttab",
                 "tqr", "tqc", "tqdec", "tldot", "tlhyph", "tlul", "tlth", "tleq", "tlmdot", "brdrs", "brdrth",
                 "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair", "brdrnone", "brdrw", "brdrcf", "brsp",
                 "brdrtriple", "brdrengrave", "brdremboss", "brdroutset", "brdrinset", "brdrthtnsg",
                 "brdrtnthsg", "brdrwavy", "brdrdashsm", "brdrdashd", "brdrdashdd", "chcfpat", "stshfdbch",
                 "stshfloch", "stshfhich", "stshfbi", "noxlattoyen", "expshrtn", "noultrlspc", "dntblnsbdb",
                 "nospaceforul", "horzdoc", "vertdoc", "dgmargin", "dghspace", "dgvspace", "dghorigin",
                 "dgvorigin", "dghshow", "dgvshow", "jexpand", "jcompress", "pgbrdrhead", "pgbrdrfoot",
                 "splytwnine", "ftnlytwnine", "htmautsp", "nolnhtadjtbl", "useltbaln", "alntblind",
                 "lytcalctblwd", "lyttblrtgr", "lnbrkrule", "nobrkwrptbl", "allowfieldendsel", "wrppunct",
                 "asianbrkrule", "newtblstyruls", "nogrowautofit", "usenormstyforlist", "noindnmbrts",
                 "felnbrelev", "nocxsptable", "indrlsweleven", "noafcnsttbl", "afelev", "utinl", "hwelev",
                 "spltpgpar", "notcvasp", "notbrkcnstfrctbl", "notvatxbx", "krnprsnet", "cachedcolbal",
                 "nouicompat", "nofeaturethrottle", "ilfomacatclnup", "validatexml", "showplaceholdtext",
                 "ignoremixedcontent", "saveinvalidxml", "showxmlerrors", "doctemp", "margmirsxn", "psz",
                 "field", "fldrslt", "fldlock", "flddirty", "fldedit", "fldpriv", "chftn", "chatn", "chftnsep",
                 "chftnsepc", "chpgn", "chdate", "chtime", "objemb", "objlink", "objautlink", "rsltrtf",
                 "rsltpict", "rsltbmp", "rslttxt", "rslthtml", "result", "yr", "mo", "dy", "hr", "min", "sec",
                 "version", "vern", "edmins", "nofpages", "nofwords", "nofchars", "nofcharsws", "id",
                 "pgdscno", "hyphlead", "hyphtrail", "hyphmax", "updnprop", "fprq", "fnil", "froman",
                 "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi", "fcharset", "cpg",
                 "nonesttables", "nesttableprops", "pnrnot", "pnseclvl", "sn", "sv", "sp", "pgdsc", "pgdscuse",
                 "pgdscnxt"}},
        };
        for (const auto& [kind, words] : kinds)
            for (std::string_view w : words) m.emplace(w, kind);
        return m;
    }();
    // clang-format on
    const auto it = table.find(Word);
    if (it != table.end()) return it->second;
    if (Word.substr(0, 2) == "tr" || Word.substr(0, 2) == "cl") return ukTables;
    return ukOther;
}

// The code page of a font charset (0: the document's).
int CharsetCodePage(int Charset) {
    switch (Charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

bool DoubleByteCodePage(int Cp) { return Cp == 932 || Cp == 936 || Cp == 949 || Cp == 950; }

// Bytes of a code page other than 1252, through the C library's converters (one per code page).
class TCodePages {
public:
    ~TCodePages() {
        for (auto& [cp, cd] : FOpen)
            if (cd != iconv_t(-1)) iconv_close(cd);
    }
    // False when the code page has no converter.
    bool Decode(int Cp, std::string_view Bytes, std::string& Out) {
        auto it = FOpen.find(Cp);
        if (it == FOpen.end()) {
            const std::string name = "CP" + std::to_string(Cp);
            it = FOpen.emplace(Cp, iconv_open("UTF-8", name.c_str())).first;
        }
        iconv_t cd = it->second;
        if (cd == iconv_t(-1)) return false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string in(Bytes);
        char* src = in.data();
        size_t left = in.size();
        std::array<char, 256> buf;
        while (left > 0) {
            char* dst = buf.data();
            size_t room = buf.size();
            const size_t r = iconv(cd, &src, &left, &dst, &room);
            Out.append(buf.data(), size_t(dst - buf.data()));
            if (r == size_t(-1) && errno != E2BIG) {
                // A byte the code page does not map, or a lead byte without its trail.
                Utf8Append(Out, 0xFFFD);
                ++src;
                --left;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return true;
    }

private:
    std::map<int, iconv_t> FOpen;
};

struct TGroupState {
    TDest Dest = TDest::Text;
    int Font = -1;
    int HalfPoints = kDefaultHalfPoints;
    TFontStyles Style;
    int Color = 0;
    int Uc = 1;
    TRichParaFormat Para;
    // The kinds of formatting set that the document cannot hold: of the characters (until \plain)
    // and of the paragraph (until \pard), with the list the paragraph is an item of (\ls, \ilvl).
    uint32_t CharUnkept = 0;
    uint32_t ParaUnkept = 0;
    int List = 0;
    int ListLevel = 0;
};

struct TFontEntry {
    std::string Name;
    int CodePage = 0;
};

class TRtfReader {
public:
    TRtfReader(std::string_view Data, const TRichCharFormat& Default) : D(Data), FDefault(Default) {}
    TRichDocument Read();

private:
    std::string_view D;
    size_t P = 0;
    TRichCharFormat FDefault;
    TRichDocument Doc;
    std::vector<TGroupState> Stack;
    int Overflow = 0;  // groups past the nesting limit, read in the state of the deepest
    bool GroupStart = false;
    bool StarPending = false;
    int SkipChars = 0;   // fallback characters still to skip after \uN
    char32_t HighSurrogate = 0;
    int DocCodePage = 1252;
    int DefaultFont = 0;
    std::map<int, TFontEntry> Fonts;
    int FontNumber = -1;  // the entry being read in the font table
    std::string FontName;
    std::vector<TColor> Colors;
    bool ColorHasPart = false;
    int Red = 0, Green = 0, Blue = 0;
    bool ParaListed = false;  // the paragraph had a \pntext or \listtext (its bullet)
    bool CellEnded = false;  // a table cell ended (\cell), and no text followed it yet
    // The list definitions read: the number format (\levelnfc) of each level of each list, by its
    // \listid, and the list each list number (\ls) names.
    std::map<int, std::vector<int>> ListLevels;
    std::map<int, int> ListOfNumber;
    std::vector<int> LevelsRead;  // of the list being read
    int OverrideList = 0;  // the \listid of the list number being read
    uint32_t Noted = 0;  // the kinds named in Dropped
    TRichParaFormat LastTextPara;  // the paragraph formatting at the last text read
    bool HasLastTextPara = false;
    std::string Bytes;        // \'hh bytes and raw high bytes not yet decoded
    std::string Text;         // text in the format TextState
    TGroupState TextState;
    TCodePages CodePages;

    TGroupState& Top() { return Stack.back(); }
    void Open();
    void Close();
    void ControlWord(std::string_view Word, bool HasParam, int Param);
    void ControlSymbol(char C);
    void Character(char C);
    void Emit(char32_t Ch);
    // Text is read in the group's state S: a change of format ends the run read so far.
    void TextIn(const TGroupState& S);
    // Reads the span of plain characters from the one just taken (at P - 1) at once, as
    // Character would one by one; false (nothing read) where that does more than add them.
    bool PlainSpan();
    void EmitByte(uint8_t B);
    void FlushBytes();
    void FlushText();
    void EndParagraph();
    int CodePage();
    void FontTableText(char C);
    void EndFontEntry();
    void ColorTableText(char C);
    // Notes content the document cannot hold ("" notes nothing).
    void Drop(std::string_view What);
    // Notes the kinds of formatting Kinds holds that the document cannot.
    void DropKinds(uint32_t Kinds);
    // Notes the unkept formatting text read in S would have.
    void NoteUnkept(const TGroupState& S) {
        uint32_t kinds = S.CharUnkept | S.ParaUnkept;
        if (S.Para.Bullet || ParaListed) kinds &= ~kListItemKinds;
        if (kinds & ~Noted) DropKinds(kinds);
    }
    // Whether list number Number's level Level is numbered rather than bulleted (or without mark).
    bool NumberedList(int Number, int Level) const;
    // The words of the destinations that define lists and old-style numbering.
    void ListWord(TKw Kw, bool HasParam, int Param);
    bool Skipping() const { return Stack.empty() || Stack.back().Dest == TDest::Skip; }
};

void TRtfReader::Drop(std::string_view What) {
    if (What.empty() || std::find(Doc.Dropped.begin(), Doc.Dropped.end(), What) != Doc.Dropped.end()) return;
    Doc.Dropped.emplace_back(What);
}

void TRtfReader::DropKinds(uint32_t Kinds) {
    for (uint32_t k = 0; k < ukKinds; ++k)
        if ((Kinds & ~Noted) & (1u << k)) {
            Noted |= 1u << k;
            Drop(kUnkeptNames[k]);
        }
}

bool TRtfReader::NumberedList(int Number, int Level) const {
    const auto list = ListOfNumber.find(Number);
    if (list == ListOfNumber.end()) return false;
    const auto levels = ListLevels.find(list->second);
    if (levels == ListLevels.end() || Level < 0 || size_t(Level) >= levels->second.size()) return false;
    // 23: a bullet; 255: no mark.
    const int format = levels->second[size_t(Level)];
    return format != 23 && format != 255;
}

void TRtfReader::ListWord(TKw Kw, bool HasParam, int Param) {
    TGroupState& s = Top();
    if (s.Dest == TDest::Numbering) {
        // Of the paragraph whose numbering this is.
        if (Stack.size() < 2) return;
        TGroupState& para = Stack[Stack.size() - 2];
        if (Kw == TKw::PnLvlBlt)
            para.Para.Bullet = true;
        else if (Kw == TKw::PnNumbered)
            para.ParaUnkept |= ukNumbered;
        return;
    }
    const int value = HasParam ? Param : 0;
    if (s.Dest == TDest::ListTable) {
        if (Kw == TKw::List)
            LevelsRead.clear();
        else if (Kw == TKw::ListLevel)
            LevelsRead.push_back(0);
        else if (Kw == TKw::LevelNfc && !LevelsRead.empty())
            LevelsRead.back() = value;
        else if (Kw == TKw::ListId)
            ListLevels[value] = LevelsRead;
    } else if (s.Dest == TDest::ListOverrides) {
        if (Kw == TKw::ListId)
            OverrideList = value;
        else if (Kw == TKw::Ls)
            ListOfNumber[value] = OverrideList;
    }
}

int TRtfReader::CodePage() {
    auto it = Fonts.find(Top().Font < 0 ? DefaultFont : Top().Font);
    if (it != Fonts.end() && it->second.CodePage) return it->second.CodePage;
    return DocCodePage;
}

void TRtfReader::FlushBytes() {
    if (Bytes.empty()) return;
    const std::string bytes = std::move(Bytes);
    Bytes.clear();
    const int cp = Top().Dest == TDest::FontTable ? 1252 : CodePage();
    std::string decoded;
    if (cp == 1252 || cp == 0 || !CodePages.Decode(cp, bytes, decoded)) {
        decoded.clear();
        for (char b : bytes) Utf8Append(decoded, Windows1252ToChar(uint8_t(b)));
    }
    for (size_t i = 0; i < decoded.size();) Emit(Utf8Next(decoded, i));
}

void TRtfReader::EmitByte(uint8_t B) {
    if (SkipChars > 0) {
        --SkipChars;
        return;
    }
    Bytes.push_back(char(B));
}

void TRtfReader::Emit(char32_t Ch) {
    if (Stack.empty()) return;
    TGroupState& s = Top();
    if (s.Dest == TDest::FontTable) {
        if (Ch == U';') EndFontEntry();
        else Utf8Append(FontName, Ch);
        return;
    }
    if (s.Dest != TDest::Text) return;
    if (HighSurrogate) {
        const char32_t high = HighSurrogate;
        HighSurrogate = 0;
        if (Ch >= 0xDC00 && Ch <= 0xDFFF) Ch = 0x10000 + ((high - 0xD800) << 10) + (Ch - 0xDC00);
        else Emit(0xFFFD);
    }
    if (Ch >= 0xD800 && Ch <= 0xDBFF) {
        HighSurrogate = Ch;
        return;
    }
    Ch = RichTextChar(Ch);
    if (!Ch) return;
    TextIn(s);
    Utf8Append(Text, Ch);
}

void TRtfReader::TextIn(const TGroupState& S) {
    LastTextPara = S.Para;
    HasLastTextPara = true;
    if (CellEnded) {
        // The tab dividing the cell ended from the one this text is in.
        CellEnded = false;
        Text += '\t';
    }
    NoteUnkept(S);
    if (S.Font != TextState.Font || S.HalfPoints != TextState.HalfPoints || S.Style != TextState.Style ||
        S.Color != TextState.Color) {
        FlushText();
        TextState = S;
    }
}

bool TRtfReader::PlainSpan() {
    const size_t from = P - 1;
    if (!IsPlainChar(D[from]) || Skipping() || Top().Dest != TDest::Text || !Bytes.empty() || SkipChars > 0 ||
        HighSurrogate)
        return false;
    size_t end = P;
    while (end < D.size() && IsPlainChar(D[end])) ++end;
    GroupStart = false;
    StarPending = false;
    TextIn(Top());
    Text.append(D.data() + from, end - from);
    P = end;
    return true;
}

void TRtfReader::FlushText() {
    if (Text.empty()) return;
    TRichCharFormat f;
    auto it = Fonts.find(TextState.Font < 0 ? DefaultFont : TextState.Font);
    f.Name = it != Fonts.end() ? it->second.Name : FDefault.Name;
    f.HalfPoints = TextState.HalfPoints;
    f.Style = TextState.Style;
    f.Color = TextState.Color > 0 && TextState.Color < Integer(Colors.size()) ? Colors[size_t(TextState.Color)]
                                                                             : clRichAuto;
    Doc.Append(Text, f);
    Text.clear();
}

void TRtfReader::EndParagraph() {
    FlushBytes();
    // A paragraph starting a cell ends the text of the cell before.
    if (CellEnded) {
        CellEnded = false;
        Emit(U'\t');
    }
    FlushText();
    if (Doc.Paragraphs.empty()) Doc.NewParagraph();
    // An empty paragraph shows its number, borders and spacing.
    if (const uint32_t kinds = Top().ParaUnkept & (ukNumbered | ukBorders | ukSpacing); kinds & ~Noted)
        DropKinds(kinds);
    TRichParaFormat f = Top().Para;
    if (ParaListed) f.Bullet = true;
    Doc.Paragraphs.back().Format = f;
    ParaListed = false;
    HasLastTextPara = false;
    Doc.NewParagraph();
}

void TRtfReader::EndFontEntry() {
    if (FontNumber >= 0) {
        std::string name = Trim(FontName);
        Fonts[FontNumber].Name = name;
    }
    FontName.clear();
}

void TRtfReader::Open() {
    FlushBytes();
    SkipChars = 0;
    if (Stack.size() >= size_t(kMaxDepth)) {
        ++Overflow;
        return;
    }
    Stack.push_back(Stack.empty() ? TGroupState{} : Top());
    GroupStart = true;
    StarPending = false;
}

void TRtfReader::Close() {
    FlushBytes();
    SkipChars = 0;
    StarPending = false;
    GroupStart = false;
    if (Overflow > 0) {
        --Overflow;
        return;
    }
    if (Stack.empty()) return;
    if (Stack.size() == 1) FlushText();
    const TDest leaving = Top().Dest;
    if (leaving == TDest::FontTable && Stack.size() >= 2 && Stack[Stack.size() - 2].Dest == TDest::FontTable &&
        !FontName.empty())
        EndFontEntry();
    if (leaving == TDest::ColorTable && ColorHasPart && Stack.size() >= 2 &&
        Stack[Stack.size() - 2].Dest != TDest::ColorTable) {
        Colors.push_back(TColor(RGB(BYTE(Red), BYTE(Green), BYTE(Blue))));
        ColorHasPart = false;
    }
    Stack.pop_back();
}

void TRtfReader::ControlWord(std::string_view Word, bool HasParam, int Param) {
    auto found = Keywords().find(Word);
    const TKw kw = found == Keywords().end() ? TKw::Unknown : found->second;
    const bool first = GroupStart;
    const bool star = StarPending;
    GroupStart = false;
    StarPending = false;
    if (kw == TKw::Bin) {
        // Binary data: skipped whatever the destination, never read as control words.
        const size_t n = HasParam && Param > 0 ? size_t(Param) : 0;
        P = std::min(D.size(), P + n);
        return;
    }
    if (kw != TKw::U && kw != TKw::Uc) FlushBytes();
    if (Skipping()) return;
    TGroupState& s = Top();
    if (SkipChars > 0 && kw != TKw::Par && kw != TKw::Pard) {
        --SkipChars;
        return;
    }
    if (first) {
        if (kw == TKw::FontTable) {
            s.Dest = TDest::FontTable;
            return;
        }
        if (kw == TKw::ColorTable) {
            s.Dest = TDest::ColorTable;
            Colors.clear();
            ColorHasPart = false;
            return;
        }
        if (kw == TKw::Pn) {
            // Old-style numbering: the paragraph is a bulleted one (its numbers, where it has
            // them, are not kept).
            s.Dest = TDest::Numbering;
            if (Stack.size() >= 2) Stack[Stack.size() - 2].Para.Bullet = true;
            return;
        }
        if (kw == TKw::ListTable || kw == TKw::ListOverrideTable) {
            s.Dest = kw == TKw::ListTable ? TDest::ListTable : TDest::ListOverrides;
            return;
        }
        if (kw == TKw::PnText || kw == TKw::ListText) {
            ParaListed = true;
            s.Dest = TDest::Skip;
            return;
        }
        if (kw == TKw::SkipDest || star) {
            s.Dest = TDest::Skip;
            Drop(DroppedContentOf(Word));
            return;
        }
    }
    if (s.Dest == TDest::FontTable) {
        if (kw == TKw::F) {
            if (!FontName.empty()) EndFontEntry();
            FontNumber = Param;
            Fonts[FontNumber];
        } else if (kw == TKw::FCharset && FontNumber >= 0) {
            if (int cp = CharsetCodePage(Param)) Fonts[FontNumber].CodePage = cp;
        } else if (kw == TKw::FCpg && FontNumber >= 0 && Param > 0) {
            Fonts[FontNumber].CodePage = Param;
        }
        return;
    }
    if (s.Dest == TDest::Numbering || s.Dest == TDest::ListTable || s.Dest == TDest::ListOverrides) {
        ListWord(kw, HasParam, Param);
        return;
    }
    if (s.Dest == TDest::ColorTable) {
        const int v = std::clamp(Param, 0, 255);
        if (kw == TKw::Red) Red = v;
        else if (kw == TKw::Green) Green = v;
        else if (kw == TKw::Blue) Blue = v;
        else return;
        ColorHasPart = true;
        return;
    }
    const bool on = !HasParam || Param != 0;
    switch (kw) {
    case TKw::AnsiCpg:
        if (Param > 0) DocCodePage = Param;
        break;
    case TKw::Deff: DefaultFont = Param; break;
    case TKw::F: s.Font = Param; break;
    case TKw::B: on ? s.Style.Include(fsBold) : s.Style.Exclude(fsBold); break;
    case TKw::I: on ? s.Style.Include(fsItalic) : s.Style.Exclude(fsItalic); break;
    case TKw::Ul:
        on ? s.Style.Include(fsUnderline) : s.Style.Exclude(fsUnderline);
        // A double, dotted, wavy ... underline shows as a plain one.
        if (on && Word != "ul") s.CharUnkept |= ukLineStyles;
        break;
    case TKw::UlNone: s.Style.Exclude(fsUnderline); break;
    case TKw::NoSuperSub: s.CharUnkept &= ~ukSuperSub; break;
    case TKw::Strike: on ? s.Style.Include(fsStrikeOut) : s.Style.Exclude(fsStrikeOut); break;
    case TKw::Fs: s.HalfPoints = HasParam ? std::clamp(Param, 2, 3276) : kDefaultHalfPoints; break;
    case TKw::Cf: s.Color = std::max(0, Param); break;
    case TKw::Plain:
        s.Font = -1;
        s.HalfPoints = kDefaultHalfPoints;
        s.Style = {};
        s.Color = 0;
        s.CharUnkept = 0;
        break;
    case TKw::Ql: s.Para.Alignment = raLeft; break;
    case TKw::Qr: s.Para.Alignment = raRight; break;
    case TKw::Qc: s.Para.Alignment = raCenter; break;
    case TKw::Qj: s.Para.Alignment = raJustify; break;
    case TKw::Pard:
        s.Para = {};
        s.ParaUnkept = 0;
        s.List = 0;
        s.ListLevel = 0;
        break;
    case TKw::Ls:
    case TKw::Ilvl:
        (kw == TKw::Ls ? s.List : s.ListLevel) = Param;
        if (s.List > 0) s.Para.Bullet = true;
        s.ParaUnkept &= ~ukNumbered;
        if (NumberedList(s.List, s.ListLevel)) s.ParaUnkept |= ukNumbered;
        break;
    case TKw::PnLvlBlt: s.Para.Bullet = true; break;
    case TKw::PnNumbered:
        s.Para.Bullet = true;
        s.ParaUnkept |= ukNumbered;
        break;
    case TKw::Par:
        // A page or section break shows as the end of a paragraph.
        if (Word != "par") DropKinds(ukPage);
        EndParagraph();
        break;
    case TKw::Row:
        Drop("tables");
        CellEnded = false;
        EndParagraph();
        break;
    case TKw::InTable: Drop("tables"); break;
    case TKw::Line: Emit(kRichLineBreak); break;
    case TKw::Tab: Emit(U'\t'); break;
    case TKw::Cell:
        // The cells of a row are divided by tabs, and the last one ends with the row.
        Drop("tables");
        if (CellEnded) {
            CellEnded = false;
            Emit(U'\t');
        }
        CellEnded = true;
        break;
    case TKw::Uc: s.Uc = std::clamp(HasParam ? Param : 1, 0, 16); break;
    case TKw::U:
        FlushBytes();
        Emit(Param < -32768 || Param > 65535 ? char32_t(0xFFFD) : char32_t(Param < 0 ? Param + 65536 : Param));
        SkipChars = s.Uc;
        break;
    case TKw::EmDash: Emit(0x2014); break;
    case TKw::EnDash: Emit(0x2013); break;
    case TKw::Bullet: Emit(0x2022); break;
    case TKw::LQuote: Emit(0x2018); break;
    case TKw::RQuote: Emit(0x2019); break;
    case TKw::LDblQuote: Emit(0x201C); break;
    case TKw::RDblQuote: Emit(0x201D); break;
    case TKw::EmSpace: Emit(0x2003); break;
    case TKw::EnSpace: Emit(0x2002); break;
    case TKw::QmSpace: Emit(0x2005); break;
    case TKw::Zwj: Emit(0x200D); break;
    case TKw::Zwnj: Emit(0x200C); break;
    case TKw::Unknown: {
        const uint32_t kind = PassedOverKind(Word);
        if (!kind || (HasParam && Param == 0) || (Word == "charscalex" && Param == 100)) break;
        if (kind & kCharKinds)
            s.CharUnkept |= kind;
        else if (kind & kParaKinds)
            s.ParaUnkept |= kind;
        else
            DropKinds(kind);
        break;
    }
    default: break;
    }
}

void TRtfReader::ControlSymbol(char C) {
    const bool first = GroupStart;
    if (C == '*') {
        // {\* destination}: skipped unless known; GroupStart stays for the word that follows.
        StarPending = first;
        return;
    }
    GroupStart = false;
    StarPending = false;
    if (C == '\'') {
        int value = 0;
        int digits = 0;
        while (digits < 2 && P < D.size() && std::isxdigit(uint8_t(D[P]))) {
            const char h = D[P++];
            value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            ++digits;
        }
        if (digits < 2 || Skipping()) return;
        if (Top().Dest == TDest::ColorTable) return;
        EmitByte(uint8_t(value));
        return;
    }
    FlushBytes();
    if (Skipping()) return;
    if (SkipChars > 0) {
        --SkipChars;
        return;
    }
    switch (C) {
    case '\\':
    case '{':
    case '}': Character(C); break;
    case '~': Emit(0x00A0); break;
    case '_': Emit(0x2011); break;
    case '\r':
    case '\n':
        if (Top().Dest == TDest::Text) EndParagraph();
        break;
    case '\t': Emit(U'\t'); break;
    default: break;  // \- optional hyphen, \: index subentry, \| and the rest
    }
}

void TRtfReader::Character(char C) {
    if (Skipping()) return;
    TGroupState& s = Top();
    if (s.Dest == TDest::ColorTable) {
        if (C == ';') {
            Colors.push_back(ColorHasPart ? TColor(RGB(BYTE(Red), BYTE(Green), BYTE(Blue))) : clRichAuto);
            Red = Green = Blue = 0;
            ColorHasPart = false;
        }
        return;
    }
    const uint8_t b = uint8_t(C);
    if (b >= 0x80 || (!Bytes.empty() && DoubleByteCodePage(CodePage()))) {
        EmitByte(b);
        return;
    }
    FlushBytes();
    if (SkipChars > 0) {
        --SkipChars;
        return;
    }
    Emit(char32_t(b));
}

TRichDocument TRtfReader::Read() {
    const size_t n = D.size();
    while (P < n) {
        const char c = D[P++];
        if (c == '{') {
            Open();
            continue;
        }
        if (c == '}') {
            Close();
            if (Stack.empty() && Overflow == 0) break;
            continue;
        }
        if (c == '\\') {
            if (P >= n) break;
            const char h = D[P];
            if (IsAsciiLetter(h)) {
                const size_t start = P;
                while (P < n && IsAsciiLetter(D[P])) ++P;
                std::string_view word = D.substr(start, std::min<size_t>(P - start, 32));
                bool hasParam = false;
                int64_t param = 0;
                bool negative = false;
                if (P < n && D[P] == '-' && P + 1 < n && std::isdigit(uint8_t(D[P + 1]))) {
                    negative = true;
                    ++P;
                }
                while (P < n && std::isdigit(uint8_t(D[P]))) {
                    hasParam = true;
                    if (param < 100000000000) param = param * 10 + (D[P] - '0');
                    ++P;
                }
                if (negative) param = -param;
                param = std::clamp<int64_t>(param, INT32_MIN, INT32_MAX);
                if (P < n && D[P] == ' ') ++P;
                ControlWord(word, hasParam, int(param));
            } else {
                ++P;
                ControlSymbol(h);
            }
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        if (Skipping()) continue;
        if (c == '\t') {
            FlushBytes();
            Emit(U'\t');
            continue;
        }
        if (PlainSpan()) continue;
        GroupStart = false;
        StarPending = false;
        Character(c);
    }
    if (!Stack.empty()) {
        FlushBytes();
        FlushText();
    }
    if (Doc.Paragraphs.empty()) Doc.NewParagraph();
    TRichParagraph& last = Doc.Paragraphs.back();
    if (HasLastTextPara) last.Format = LastTextPara;
    else if (!Stack.empty()) last.Format = Top().Para;
    if (ParaListed) last.Format.Bullet = true;
    // A document ending with \par has no paragraph after it.
    if (last.Runs.empty() && Doc.Paragraphs.size() > 1) Doc.Paragraphs.pop_back();
    return std::move(Doc);
}

}  // namespace

bool LooksLikeRtf(std::string_view Data) {
    size_t i = 0;
    if (Data.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < Data.size() && (Data[i] == ' ' || Data[i] == '\t' || Data[i] == '\r' || Data[i] == '\n')) ++i;
    return Data.substr(i, 5) == "{\\rtf";
}

TRichDocument ReadRtf(std::string_view Data, const TRichCharFormat& Default) {
    if (!LooksLikeRtf(Data)) {
        TPlainTextEncoding encoding;
        const std::u32string text = DecodePlainText(Data, encoding);
        TRichDocument doc;
        doc.NewParagraph();
        std::string line;
        for (char32_t c : text) {
            if (c == U'\n') {
                doc.Append(line, Default);
                line.clear();
                doc.NewParagraph();
            } else if (const char32_t k = RichTextChar(c)) {
                Utf8Append(line, k);
            }
        }
        doc.Append(line, Default);
        EndAtLastLine(doc);
        return doc;
    }
    size_t start = Data.find('{');
    return TRtfReader(Data.substr(start), Default).Read();
}
