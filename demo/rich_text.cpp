// Rich text in the main window. "rich_text --png DIR" shows a document with every style, the
// three alignments and bullets, puts the caret on the third character of line 2 (the text bar
// shows its state, the file label "Pos: Line: 2, Col: 3") and saves the screen as
// DIR/rich_text.png and the document, saved by the program, as DIR/styled.rtf. Without --png the
// window runs on the document.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/toolbar_rules.h"
#include "catalogue/formats_dialog.h"
#include "demo/demo_start.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/rich_edit.h"
#include "framework/rich_text.h"

namespace {

// Every run copies the base format f (DejaVu Sans at 24 half-points, that is 12 points) and then
// overrides style, size, colour and face. f is also handed to WriteRtf.
void WriteDocument(const std::string& File) {
    TRichDocument doc;
    TRichCharFormat f;
    f.Name = "DejaVu Sans";
    f.HalfPoints = 24;
    auto add = [&](const std::string& Text, TFontStyles Style, int HalfPoints = 24, TColor Colour = clRichAuto,
                   const char* Face = "DejaVu Sans") {
        TRichCharFormat r = f;
        r.Style = Style;
        r.HalfPoints = HalfPoints;
        r.Color = Colour;
        r.Name = Face;
        doc.Append(Text, r);
    };
    doc.NewParagraph({raCenter, false});
    add("Rich text in Lumora", {fsBold}, 36, TColor(0x804000));
    doc.NewParagraph({raLeft, false});
    add("Plain, ", {});
    add("bold", {fsBold});
    add(", ", {});
    add("italic", {fsItalic});
    add(", ", {});
    add("underlined", {fsUnderline});
    add(", ", {});
    add("struck out", {fsStrikeOut});
    add(" and ", {});
    add("all at once", {fsBold, fsItalic, fsUnderline});
    add(".", {});
    doc.NewParagraph({raLeft, false});
    add("Sizes: ", {});
    add("small ", {}, 16);
    add("large ", {}, 40);
    add("and faces: ", {});
    add("serif ", {}, 24, clRichAuto, "DejaVu Serif");
    add("mono", {}, 24, clRichAuto, "DejaVu Sans Mono");
    doc.NewParagraph({raLeft, false});
    add("Colours: ", {});
    // TColor keeps red in its low byte, so 0x0000C0 is red and 0xC00000 is blue.
    add("red ", {}, 24, TColor(0x0000C0));
    add("green ", {}, 24, TColor(0x008000));
    add("blue", {}, 24, TColor(0xC00000));
    doc.NewParagraph({raCenter, false});
    add("A centred paragraph.", {});
    doc.NewParagraph({raRight, false});
    add("A paragraph on the right.", {});
    // The second field of each paragraph is true here, which makes these three the bullet
    // paragraphs.
    for (const char* item : {"First bullet", "Second bullet", "Third bullet"}) {
        doc.NewParagraph({raLeft, true});
        add(item, {});
    }
    // The stream is binary, so line ends are written as WriteRtf gives them.
    std::ofstream(File, std::ios::binary) << WriteRtf(doc, f);
}

// Writes the start settings under HKEY_LOCAL_MACHINE. Each block returns early if its key cannot
// be opened, so a failure leaves the later values unwritten.
void StoreStartSettings(const std::string& Folder) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(MainSettingsKey, true)) return;
    reg.WriteString("Version", SettingsVersion);
    reg.WriteString("LastDir", Folder);
    reg.WriteString("Mode", "3");
    reg.WriteString("TipsOnStart", "False");
    reg.WriteString("GetStarted", "False");
    reg.WriteString("TextFormat", "*.txt;*.rtf;#3#3#0#");
    // The window's position and size, and the file grid's width.
    for (auto [name, value] : {std::pair{"QLLeft", "0"}, {"QLTop", "0"}, {"QLWidth", "1000"}, {"QLHeight", "640"},
                               {"FileGridWidth", "300"}})
        reg.WriteString(name, value);
    reg.CloseKey();
    // The floating tool windows would cover the text.
    if (!reg.OpenKey(ToolbarSettingsKey, true)) return;
    for (int bar : {tsDescription, tsQuickMove}) reg.WriteString(ToolbarEntryNames[bar], "False");
}

}  // namespace

int main(int argc, char** argv) {
    signalcleanup::UsePrivateRuntimeFolder();
    std::string out;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--png" && i + 1 < argc) out = argv[++i];
    if (!out.empty()) uitest::Start();
    // Without --png the files go in the temporary folder; with it they go in the given folder,
    // expanded and ended with a delimiter.
    const std::string dir = out.empty() ? GetTempPath() + "rich_text_demo/" : IncludeTrailingPathDelimiter(ExpandFileName(out));
    const std::string work = dir + "work/";
    // work is emptied first, so nothing from an earlier run remains.
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "program");
    std::filesystem::create_directories(work + "store");
    std::filesystem::create_directories(work + "Texts");
    // The environment is set before StoreStartSettings writes and before the program reads any
    // setting.
    setenv("LUMORA_REGISTRY_DIR", (work + "store").c_str(), 1);
    // The data and caches the program makes for the user go there too.
    setenv("XDG_DATA_HOME", (work + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work + "cache").c_str(), 1);
    // fmt.res is copied while AppProgramFolder still names the real folder; swapping the two lines
    // would copy from work.
    CopyFileVerified(AppProgramFolder() + "fmt.res", work + "program/fmt.res");
    SetAppProgramFolder(work + "program/");
    const std::string document = work + "Texts/styled.rtf";
    WriteDocument(document);
    StoreStartSettings(work + "Texts/");
    FormatServices().OfferDesktopSetup = false;

    const char* programArgs[] = {argv[0]};
    // Only argv[0] is passed, so the program gets no file argument; LoadFile opens the document
    // instead.
    SetCommandLine(1, programArgs);
    CreateProgramForms();
    if (out.empty()) {
        frmMain->Show();
        frmMain->LoadFile(document, lhDirect);
        Application->Run();
        FreeProgramForms();
        return 0;
    }
    uitest::ShowForm(frmMain);
    uitest::IdleTurns(3);
    bool ok = frmMain->LoadFile(document, lhDirect);
    uitest::IdleTurns(2);
    TRichEdit* text = frmMain->RTFPanel;
    text->SetFocus();
    // The third character of line 2.
    text->SetSelStart(text->LineIndex(1) + 2);
    uitest::IdleTurns(2);
    // Writing x && ok runs x even after an earlier failure.
    ok = SaveDemoScreenPng(dir + "rich_text.png") && ok;
    // The program saves the document as RTF.
    ok = frmMain->SaveCurrentText(dir + "styled.rtf", false) && ok;
    std::printf("%s %s\n", ok ? "saved" : "could not save", (dir + "styled.rtf").c_str());
    FreeProgramForms();
    // work is removed only after the forms are freed.
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}
