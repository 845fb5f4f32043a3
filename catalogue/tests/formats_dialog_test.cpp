/*
 * Tests the formats dialog against a scratch folder. The fixture points the global format services
 * at that folder and writes the known-formats list and the media-extension section of win.ini
 * there. Every message box, file dialog and sub-form goes through a TScriptedDialogs queue, so
 * each test can check the prompts it caused. The files must be written before Open(), because
 * building the dialog reads them. SetUp saves the global records and services and TearDown
 * restores them, so one test's edits never reach the next; one test swaps the scripted service out
 * to drive the real file dialog.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "catalogue/add_format.h"
#include "catalogue/choose_format.h"
#include "catalogue/format_records.h"
#include "catalogue/formats_dialog.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/ini_file.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/stream.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "framework/testing/metafile_writer.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/lzw_coders.h"

namespace {

// A formats dialog over a program folder and a Windows folder of the test's own.
class FormatsDialogTest : public ScratchFolderTest {
protected:
    // Saves the global records and services before any override, so TearDown can restore the exact
    // state; the folder lambdas capture this and read dir_ on each call.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        savedRecords_ = FormatRecords();
        savedServices_ = FormatServices();
        FormatServices().ProgramFolder = [this] { return dir_; };
        FormatServices().WindowsFolder = [this] { return dir_ + "windows/"; };
        // The windows subfolder must exist before WriteMediaFormats saves win.ini into it.
        ForceDirectories(dir_ + "windows");
        // Any dialog that has no scripted answer fails the test instead of blocking on a real
        // window.
        dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
    }
    // Frees any dialog left open before restoring the globals it was built against.
    void TearDown() override {
        if (dlg_) dlg_->Free();
        FormatRecords() = savedRecords_;
        FormatServices() = savedServices_;
        ScratchFolderTest::TearDown();
    }

    // Writes "fmt.res" with the values given (Format1, Format2 ... in turn; null leaves a number
    // out).
    void WriteKnownFormats(const std::vector<const char*>& Values) {
        // Builds a [Formats] section in which entry i becomes Format(i+1); a null entry skips its
        // number, so {"a", nullptr, "b"} gives Format1 and Format3 and leaves a gap the reader
        // must report.
        TStringList lines;
        lines.Add("[Formats]");
        for (size_t i = 0; i < Values.size(); ++i)
            if (Values[i]) lines.Add("Format" + IntToStr(Integer(i + 1)) + "=" + Values[i]);
        lines.SaveToFile(dir_ + "fmt.res");
    }
    // Each key becomes "KEY=player" in the [MCI Extensions] section; only the key names matter to
    // the dialog, as the expected masks show.
    void WriteMediaFormats(const std::vector<std::string>& Keys) {
        TStringList lines;
        lines.Add("[MCI Extensions]");
        for (const std::string& k : Keys) lines.Add(k + "=player");
        lines.SaveToFile(dir_ + "windows/win.ini");
    }
    // Stores the new dialog in dlg_ so TearDown frees it; a test that opens a second dialog must
    // free and null the first itself.
    TdlgFormats* Open() {
        dlg_ = new TdlgFormats(nullptr);
        return dlg_;
    }
    // Collects the Extension of each parsed entry in list order, which is the order the list file
    // gave.
    std::vector<std::string> Masks() const {
        std::vector<std::string> masks;
        for (const TFileFormat& f : dlg_->FormatList()) masks.push_back(f.Extension);
        return masks;
    }
    // The exact prompt text shown once for each malformed entry; it embeds the scratch path to the
    // list file.
    std::string Malformed() const {
        return "An error was encountered reading a file format from your supported format list file, " + dir_ +
               "fmt.res!  Please reinstall Lumora!  Continue loading formats?";
    }

    TScriptedDialogs dialogs_;
    TdlgFormats* dlg_ = nullptr;
    TFormatRecords savedRecords_;
    TFormatServices savedServices_;
};

// Resolves a file in the source tree from LUMORA_TEST_SOURCE_DIR, falling back to the working
// directory when the variable is unset.
std::string SourceFile(const std::string& Name) {
    const char* root = std::getenv("LUMORA_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + Name;
}

}  // namespace

TEST_F(FormatsDialogTest, KnownFormatsAreReadInFileOrderUpToEnd) {
    WriteMediaFormats({"WAV", "avi"});
    // The "end" entry (Format8) stops reading in any letter case, so *.png after it never appears.
    // Masks come out lowercased, and a fifth field ("extra") or an empty fourth one does not make
    // an entry malformed.
    WriteKnownFormats({"*.JPG#JPEG Image#image#false", "*.txt#Text#TEXT#FALSE#extra", "*.wav#Wave#SOUND#FALSE",
                       "*.mp3#MP3#SOUND#false", "*.mp4#MP4#VIDEO#TRUE", "*.avi#AVI#Video#no", "*.doc#Word#OFFICE#",
                       "end", "*.png#PNG#IMAGE#TRUE"});
    Open();
    // No prompts: every entry before "end" has three separators and a known kind in some letter
    // case.
    EXPECT_TRUE(dialogs_.Requests().empty());
    EXPECT_EQ(Masks(), (std::vector<std::string>{"*.jpg", "*.txt", "*.wav", "*.mp3", "*.mp4", "*.avi", "*.doc"}));
    std::map<std::string, std::pair<Byte, bool>> facts;
    for (const TFileFormat& f : dlg_->FormatList()) facts[f.Extension] = {f.Kind, f.Supported};
    // The expectations show Supported for image and text entries is true whatever the fourth field
    // says ("false", "FALSE"). For sound and video it is true when the field is TRUE or the
    // extension is a key in win.ini's MCI section, matched without regard to case ("WAV" covers
    // *.wav, "avi" covers *.avi despite "no").
    EXPECT_EQ(facts["*.jpg"], std::make_pair(Byte(lmImage), true));
    EXPECT_EQ(facts["*.txt"], std::make_pair(Byte(lmText), true));
    EXPECT_EQ(facts["*.wav"], std::make_pair(Byte(lmSound), true));
    EXPECT_EQ(facts["*.mp3"], std::make_pair(Byte(lmSound), false));
    EXPECT_EQ(facts["*.mp4"], std::make_pair(Byte(lmVideo), true));
    EXPECT_EQ(facts["*.avi"], std::make_pair(Byte(lmVideo), true));
    EXPECT_EQ(facts["*.doc"], std::make_pair(Byte(lmOffice), false));
    // The MCI keys appear as masks in their win.ini order, lowercased, each followed by ";".
    EXPECT_EQ(dlg_->edtMCIFormats->GetText(), "*.wav;*.avi;");
    // With false only supported entries are joined: mp3 is dropped here and kept with true.
    EXPECT_EQ(dlg_->GetAllFormats(lmSound, false), "*.wav;");
    EXPECT_EQ(dlg_->GetAllFormats(lmSound, true), "*.wav;*.mp3;");

    // Only video entries are loaded, in list order: *.mp4 then *.avi, so index 1 is *.avi.
    TCheckListBox list(nullptr);
    dlg_->LoadFormatsToListBox(lmVideo, &list);
    EXPECT_EQ(list.GetItems()->GetCount(), 2);
    EXPECT_EQ(list.GetItems()->Get(1), "*.avi");

    TFileFormat entry;
    // A known mask is looked up regardless of case and the entry is filled from the list, with the
    // extension lowercased.
    dlg_->expandextension("*.MP3", entry);
    EXPECT_EQ(entry.Description, "MP3");
    EXPECT_EQ(entry.Extension, "*.mp3");
    EXPECT_FALSE(entry.Supported);
    // ".lm" is the first false-extension choice (see cmbnewext below), so it yields a supported
    // image entry even though the list has no such mask.
    dlg_->expandextension("*.Lm", entry);
    EXPECT_EQ(entry.Description, "Image with False Extension");
    EXPECT_EQ(entry.Kind, lmImage);
    EXPECT_TRUE(entry.Supported);
    // An unknown mask is still stored lowercased, with an empty description and Supported false.
    dlg_->expandextension("*.xyz", entry);
    EXPECT_EQ(entry.Description, "");
    EXPECT_EQ(entry.Extension, "*.xyz");
    EXPECT_FALSE(entry.Supported);
}

// Every mask of a kind lands in its record whatever its supported flag, so *.wav and *.avi, both
// FALSE, are included.
TEST_F(FormatsDialogTest, DefaultsTakeEveryEntryOfEachKind) {
    WriteKnownFormats({"*.jpg#J#IMAGE#TRUE", "*.wav#W#SOUND#FALSE", "*.png#P#IMAGE#TRUE", "*.txt#T#TEXT#TRUE",
                       "*.avi#A#VIDEO#FALSE", "*.doc#D#OFFICE#FALSE", "END"});
    // Asked, the image associations follow, the common formats checked.
    std::string checked;
    // The association form is answered with Cancel, yet the records below are still written;
    // Cancel only declines the associations.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* choose = dynamic_cast<TdlgChooseFormat*>(Form);
        ASSERT_NE(choose, nullptr);
        EXPECT_TRUE(choose->chkAssociations->GetChecked());
        checked = choose->CheckedMasks();
    });
    // Passing true asks about associations; the form opens with the image masks checked, here the
    // two IMAGE entries in list order.
    Open()->GetDefaultSettings_BuildList(true);
    EXPECT_EQ(checked, "*.jpg;*.png;");
    const TFormatRecords& r = FormatRecords();
    // Records read {Extensions, first combo index, second combo index, editor, storage}; the
    // defaults put 3 and 4 for most kinds, 3 and 3 for sound, and leave custom and other empty
    // with storage -1.
    EXPECT_EQ(r[lmImage], (TFormatRecord{"*.jpg;*.png;", 3, 4, "", 0}));
    EXPECT_EQ(r[lmVideo], (TFormatRecord{"*.avi;", 3, 4, "", 0}));
    EXPECT_EQ(r[lmOffice], (TFormatRecord{"*.doc;", 3, 4, "", 0}));
    EXPECT_EQ(r[lmSound], (TFormatRecord{"*.wav;", 3, 3, "", 0}));
    EXPECT_EQ(r[lmText], (TFormatRecord{"*.txt;", 3, 4, "", 0}));
    EXPECT_EQ(r[lmCustom], (TFormatRecord{"", 0, 1, "", -1}));
    EXPECT_EQ(r[lmOther], (TFormatRecord{"", 0, 1, "", -1}));
    // The association form is the only dialog; building the defaults adds no message.
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
}

TEST_F(FormatsDialogTest, AMissingListWarnsAndLeavesItEmpty) {
    // The one queued OK answers the warning shown because fmt.res was never written.
    dialogs_.Answer(mrOk);
    Open();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text,
              "The supported formats file, " + dir_ + "fmt.res, cannot be located!  Please reinstall Lumora!");
    EXPECT_TRUE(dlg_->FormatList().empty());
}

// Each bad entry raises the same prompt; answering Yes skips that entry and reading goes on.
TEST_F(FormatsDialogTest, MalformedEntriesAskWhetherToGoOn) {
    // Format3 missing, Format4 with three items, Format5 of an unknown kind.
    WriteKnownFormats({"*.jpg#J#IMAGE#TRUE", "*.png#P#IMAGE#TRUE", nullptr, "*.gif#G#IMAGE", "*.x#X#FONT#TRUE",
                       "*.bmp#B#IMAGE#TRUE", "END"});
    // Three Yes answers for three faults, so *.bmp after them is still read.
    dialogs_.Answer(mrYes).Answer(mrYes).Answer(mrYes);
    Open();
    EXPECT_EQ(dialogs_.Requests().size(), 3u);
    for (const TDialogRequest& r : dialogs_.Requests()) EXPECT_EQ(r.Text, Malformed());
    EXPECT_EQ(Masks(), (std::vector<std::string>{"*.jpg", "*.png", "*.bmp"}));
    dlg_->Free();
    dlg_ = nullptr;

    // Clears the recorded requests and answers so the second dialog's prompts are counted alone.
    dialogs_.Clear();
    // No at the first prompt (the missing Format3) stops reading, leaving only the two entries
    // before it.
    dialogs_.Answer(mrNo);
    Open();
    EXPECT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(Masks(), (std::vector<std::string>{"*.jpg", "*.png"}));
}

// 201 entries with no "end": reading stops after Format200, so the 201st is never seen.
TEST_F(FormatsDialogTest, WithoutEndEveryNumberUpTo200IsRead) {
    std::vector<std::string> values;
    for (int i = 1; i <= 201; ++i) values.push_back("*.e" + std::to_string(i) + "#E#TEXT#TRUE");
    std::vector<const char*> pointers;
    for (const std::string& v : values) pointers.push_back(v.c_str());
    WriteKnownFormats(pointers);
    Open();
    ASSERT_EQ(dlg_->FormatList().size(), 200u);
    EXPECT_EQ(dlg_->FormatList().back().Extension, "*.e200");
}

TEST_F(FormatsDialogTest, TheShippedListReadsQuietlyAndEachImageMaskLoads) {
    // Copies the real list from the source tree; GetDefaultSettings must then raise no prompt and
    // give every shown kind at least one mask.
    ASSERT_TRUE(CopyFileVerified(SourceFile("catalogue/fmt.res"), dir_ + "fmt.res"));
    Open()->GetDefaultSettings();
    EXPECT_TRUE(dialogs_.Requests().empty());
    ASSERT_FALSE(dlg_->GetAllFormats(lmImage, true).empty());
    for (TLMFileTypes kind : {lmText, lmSound, lmVideo, lmOffice})
        EXPECT_FALSE(dlg_->GetAllFormats(kind, true).empty());
    // "*.cur;" holds ".C", but a C source is no image.
    EXPECT_EQ(getlmtype("/x/main.c"), lmnone);
    // Metafiles are pictures the program draws.
    EXPECT_EQ(getlmtype("/x/drawing.wmf"), lmImage);
    EXPECT_EQ(getlmtype("/x/drawing.emf"), lmImage);

    // A small picture saved in the format each image mask names loads by that name.
    auto source = std::make_unique<TBitmap>();
    source->SetPixelFormat(pf24bit);
    source->SetSize(3, 2);
    // Registered before the loop so each save and load below runs with the LZW coders installed.
    InstallLZWCoders();
    // The custom deleter releases the I/O object with Free rather than delete.
    std::unique_ptr<TImagoIO, void (*)(TImagoIO*)> io(new TImagoIO(nullptr), [](TImagoIO* p) { p->Free(); });
    auto isOneOf = [](const std::string& Ext, std::initializer_list<const char*> List) {
        for (const char* e : List)
            if (Ext == e) return true;
        return false;
    };
    // Writes a 3 x 2 picture under each image mask's extension, reloads it by that name and checks
    // the result, so every image mask the list ships is one the loader reads.
    for (const TFileFormat& f : dlg_->FormatList()) {
        if (f.Kind != lmImage) continue;
        SCOPED_TRACE(f.Extension);
        // Turns a mask such as "*.png" into ".png", the form the branches below compare against
        // and the file name uses.
        const std::string ext = StripMaskPrefix(f.Extension, true, false);
        const std::string name = dir_ + "picture" + ext;
        io->SetAttachedBitmap(source.get());
        // The aborting flag is the failure signal for both save and load, so it is cleared before
        // each file; a failure for one mask would otherwise carry into the next.
        io->SetAborting(false);
        // Icons, cursors and metafiles are written as raw bytes or through the metafile writers
        // rather than saved through the I/O object.
        if (ext == ".ico" || ext == ".cur") {
            // A 2 x 2 32-bit icon or cursor.
            const bool cursor = ext == ".cur";
            std::string bytes = std::string("\0\0", 2) + char(cursor ? 2 : 1) + std::string("\0\1\0", 3);
            bytes += std::string("\2\2\0\0", 4) + (cursor ? std::string("\0\0\0\0", 4) : std::string("\1\0\40\0", 4));
            bytes += std::string("\x40\0\0\0\x16\0\0\0", 8);
            bytes += std::string("\x28\0\0\0\2\0\0\0\4\0\0\0\1\0\x20\0", 16) + std::string(24, '\0');
            bytes += std::string(16, '\x7F') + std::string(8, '\0');
            TFileStream out(name, fmCreate);
            out.WriteBuffer(bytes.data(), Int64(bytes.size()));
        } else if (ext == ".wmf" || ext == ".emf") {
            // A rectangle of 3 x 2 pixels at 96 pixels an inch.
            std::vector<uint8_t> bytes;
            if (ext == ".wmf") {
                lumora_test::TWmfWriter w(true, TRect(0, 0, 3, 2));
                w.Rectangle(0, 0, 3, 2);
                bytes = w.Bytes();
            } else {
                lumora_test::TEmfWriter e(TRect(0, 0, 3, 2));
                e.Rectangle(0, 0, 3, 2);
                bytes = e.Bytes();
            }
            TFileStream out(name, fmCreate);
            out.WriteBuffer(bytes.data(), Int64(bytes.size()));
        } else if (isOneOf(ext, {".jpg", ".jpeg", ".jpe"})) {
            io->SaveToFileJPEG(name);
        } else if (isOneOf(ext, {".tif", ".tiff"})) {
            io->SaveToFileTIFF(name);
        } else if (ext == ".png") {
            io->SaveToFilePNG(name);
        } else if (ext == ".gif") {
            io->SaveToFileGIF(name);
        } else if (ext == ".pcx") {
            io->SaveToFilePCX(name);
        } else if (isOneOf(ext, {".bmp", ".dib", ".rle"})) {
            io->SaveToFileBMP(name);
        } else {
            // Any image extension not named above is written as TGA.
            io->SaveToFileTGA(name);
        }
        // Stops at the first mask whose file could not be written, since loading it would say
        // nothing.
        ASSERT_FALSE(io->GetAborting()) << "not written";
        auto target = std::make_unique<TBitmap>();
        io->SetAttachedBitmap(target.get());
        io->LoadFromFile(name);
        EXPECT_FALSE(io->GetAborting());
        // A metafile is drawn when loaded, so only a positive width is required; icons and cursors
        // keep their 2-pixel width and the rest keep 3.
        if (ext == ".wmf" || ext == ".emf")
            EXPECT_GT(target->GetWidth(), 0);
        else
            EXPECT_EQ(target->GetWidth(), ext == ".ico" || ext == ".cur" ? 2 : 3);
        // The written file must be classed as an image by its full path, just as the list names
        // it.
        EXPECT_EQ(getlmtype(name), lmImage);
    }
}

TEST_F(FormatsDialogTest, ExchangeFilesSaveAndRestoreTheSevenRecords) {
    WriteKnownFormats({"END"});
    Open();
    TFormatRecords& r = FormatRecords();
    // Gives each of the FormatKindCount records distinct values in every field, including an
    // editor path containing '#', so a restored record can be told from any other.
    for (int k = 0; k < FormatKindCount; ++k)
        r[k] = {"*.k" + std::to_string(k) + ";", Byte(k), 4, "/ed#" + std::to_string(k), 0};
    const TFormatRecords saved = r;

    // The name is given without ".fmt"; the save adds the extension, as the FileExists check
    // shows.
    dialogs_.Answer(mrOk, dir_ + "mine");
    dlg_->btnsaveClick(nullptr);
    ASSERT_TRUE(FileExists(dir_ + "mine.fmt"));
    EXPECT_EQ(dialogs_.Requests().back().Caption, "Please choose a filename");
    EXPECT_EQ(dialogs_.Requests().back().Filter, "Qorvex Format File|*.fmt");

    // Blanks every record so only the load can bring back the saved values.
    for (auto& rec : r) rec = TFormatRecord{};
    dialogs_.Answer(mrOk, dir_ + "mine.fmt");
    dlg_->btnloadClick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Caption, "Please Select a Format File");
    EXPECT_EQ(r, saved);

    // Only the text record is in this file.
    TStringList lines;
    lines.Add("[Formats]");
    // The exchange line reads Extensions#first#second#storage#editor, so this gives {"*.md;", 3,
    // 4, "", 0}: the storage number comes before the editor, unlike the record's field order.
    lines.Add("TextFormat=*.md;#3#4#0#");
    lines.SaveToFile(dir_ + "text.fmt");
    dialogs_.Answer(mrOk, dir_ + "text.fmt");
    dlg_->btnloadClick(nullptr);
    // Only the text record changes; the keys a file leaves out keep their current records.
    for (int k = 0; k < FormatKindCount; ++k)
        EXPECT_EQ(r[k], k == lmText ? (TFormatRecord{"*.md;", 3, 4, "", 0}) : saved[k]) << k;

    // A bad value stops the reading; what was read before it stays (images and sounds come first).
    lines.Clear();
    lines.Add("[Formats]");
    lines.Add("ImageFormat=*.i;#1#1#0#");
    lines.Add("SoundFormat=*.s;#1#1#0#");
    // TextFormat has no separators, so reading stops there and OtherFormat after it is never
    // applied.
    lines.Add("TextFormat=bad");
    lines.Add("OtherFormat=*.*#1#1#0#");
    lines.SaveToFile(dir_ + "bad.fmt");
    const TFormatRecords before = r;
    // The second OK answers the error message that follows the failed read.
    dialogs_.Answer(mrOk, dir_ + "bad.fmt").Answer(mrOk);
    dlg_->btnloadClick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "Error encountered loading format entries from the file, " + dir_ + "bad.fmt");
    EXPECT_EQ(r[lmImage].Extensions, "*.i;");
    EXPECT_EQ(r[lmSound].Extensions, "*.s;");
    // The kinds read after the bad line keep the values they had before the load.
    for (TLMFileTypes k : {lmText, lmCustom, lmOffice, lmVideo, lmOther}) EXPECT_EQ(r[k], before[k]) << k;

    // A file that cannot be written goes to the save-error report.
    std::vector<std::string> reported;
    // Redirects save failures to a list so the test sees the name that failed.
    FormatServices().ReportSaveError = [&](const std::string& Name) { reported.push_back(Name); };
    dialogs_.Answer(mrOk, dir_ + "no/such/folder/x.fmt");
    dlg_->btnsaveClick(nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{dir_ + "no/such/folder/x.fmt"});
    // Both queued answers were used, so the save dialog was shown; the failure itself goes only to
    // ReportSaveError, with no message box of its own.
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

TEST_F(FormatsDialogTest, TheControlsShowTheRecordsAndOKTakesThemBack) {
    WriteKnownFormats({"*.jpg#J#IMAGE#TRUE", "END"});
    // The false extension lives in the test through these two lambdas, so the dialog's read and
    // write can both be checked.
    std::string falseExt = ".QLX";
    FormatServices().GetFalseExtension = [&] { return falseExt; };
    FormatServices().SetFalseExtension = [&](const std::string& E) { falseExt = E; };
    TFormatRecords& r = FormatRecords();
    r[lmImage] = {"*.jpg;*.png;", 3, 4, "/usr/bin/gimp", 0};
    r[lmText] = {"", 1, 2, "", -1};
    // Storage 1 on the other kind is shown as combo index 2, below: the storage combos list item n
    // for storage value n - 1, and -1 maps to item 0.
    r[lmOther] = {"*.*", 2, 1, "/usr/bin/xdg-open", 1};
    // FormShow copies the global records into the controls; nothing is shown until it runs.
    Open()->FormShow(dlg_);
    EXPECT_FALSE(dlg_->TabDB->GetTabVisible());
    EXPECT_EQ(dlg_->cmbnewext->GetItems()->GetCount(), 12);
    EXPECT_EQ(dlg_->cmbnewext->GetItems()->Get(0), ".lm");
    // The false-extension box shows ".QLX" lowercased; it holds twelve choices, ".lm" first.
    EXPECT_EQ(dlg_->cmbnewext->GetText(), ".qlx");
    EXPECT_EQ(dlg_->edtExtImages->GetText(), "*.jpg;*.png;");
    EXPECT_EQ(dlg_->cmbSCImages->GetItemIndex(), 3);
    EXPECT_EQ(dlg_->cmbDCImages->GetItemIndex(), 4);
    EXPECT_EQ(dlg_->cmbDCImages->GetItems()->Get(4), "Display Full-Screen in Lumora");
    EXPECT_EQ(dlg_->cmbDCSounds->GetItems()->GetCount(), 4);
    EXPECT_EQ(dlg_->cmbSCOther->GetItems()->GetCount(), 3);
    EXPECT_EQ(dlg_->cmbDBImages->GetItems()->Get(3), "Give file a false extension and reference by database");
    EXPECT_EQ(dlg_->cmbDBOther->GetItemIndex(), 2);
    EXPECT_EQ(dlg_->edtEditorImages->GetText(), "/usr/bin/gimp");
    // A kind without extensions is unchecked and its controls are off.
    EXPECT_FALSE(dlg_->chkSupportText->GetChecked());
    for (TControl* c : std::initializer_list<TControl*>{dlg_->edtExtText, dlg_->btnExttext, dlg_->cmbSCText,
                                                         dlg_->cmbDCText, dlg_->edtEditorText, dlg_->btnEditorText})
        EXPECT_FALSE(c->GetEnabled()) << c->GetName();
    EXPECT_TRUE(dlg_->cmbSCImages->GetEnabled());

    // Unchecking images takes the false-extension box along; unchecking "Other" empties its record.
    dlg_->chkSupportimages->SetChecked(false);
    EXPECT_FALSE(dlg_->cmbnewext->GetEnabled());
    dlg_->chkSupportimages->SetChecked(true);
    dlg_->chkSupportOther->SetChecked(false);
    dlg_->chkSupportText->SetChecked(true);
    dlg_->edtExtText->SetText("*.txt;");
    dlg_->cmbSCText->SetItemIndex(3);
    dlg_->cmbDBImages->SetItemIndex(3);
    dlg_->cmbnewext->SetItemIndex(dlg_->cmbnewext->GetItems()->IndexOf(".x"));
    // BitBtn4 writes the controls back. Text keeps its second number 2 and storage -1; image
    // storage becomes 3 - 1 = 2; unchecked Other gets empty extensions, so getlmtype then finds no
    // kind for an unknown file.
    dlg_->BitBtn4Click(dlg_->BitBtn4);
    EXPECT_EQ(r[lmOther].Extensions, "");
    EXPECT_EQ(getlmtype("/x/readme.unknown"), lmnone);
    EXPECT_EQ(r[lmText], (TFormatRecord{"*.txt;", 3, 2, "", -1}));
    EXPECT_EQ(r[lmImage], (TFormatRecord{"*.jpg;*.png;", 3, 4, "/usr/bin/gimp", 2}));
    EXPECT_EQ(falseExt, ".x");
    // Checked again, "Other" takes every file.
    dlg_->chkSupportOther->SetChecked(true);
    dlg_->BitBtn4Click(dlg_->BitBtn4);
    EXPECT_EQ(r[lmOther].Extensions, "*.*");

    // "Set to Default.." shows the defaults.
    dlg_->btnDefaultClick(nullptr);
    EXPECT_EQ(dlg_->edtExtImages->GetText(), "*.jpg;");
    EXPECT_FALSE(dlg_->chkSupportOther->GetChecked());
    // "Browse.." puts the chosen program into its own kind's editor box.
    dialogs_.Answer(mrOk, "/opt/editor");
    // The sender picks the box: only the sounds editor is filled; the images editor stays empty
    // after the defaults.
    dlg_->BtnEditor(dlg_->btnEditorSounds);
    EXPECT_EQ(dialogs_.Requests().back().Caption, "Select an Editor Application");
    EXPECT_EQ(dlg_->edtEditorSounds->GetText(), "/opt/editor");
    EXPECT_EQ(dlg_->edtEditorImages->GetText(), "");
}

// "Browse.." offers the programs first: the real dialog lists the folders and the files the user
// may run, whatever their names, and "All Files" every file, with or without an extension.
TEST_F(FormatsDialogTest, TheEditorDialogListsTheProgramsFirst) {
    WriteKnownFormats({"END"});
    Open();
    // Cancel on the scripted dialog records the filter without changing the editor box.
    dialogs_.Answer(mrCancel);
    dlg_->BtnEditor(dlg_->btnEditorImages);
    const TDialogRequest asked = dialogs_.Requests().back();
    EXPECT_EQ(asked.Caption, "Select an Editor Application");
    // The Applications filter is listed first and preselected, index 1 being the first pair.
    EXPECT_EQ(asked.Filter, "Applications|" + std::string(ExecutableFilesMask) + "|All Files|*.*");
    EXPECT_EQ(asked.FilterIndex, 1);

    const std::string folder = dir_ + "programs/";
    ASSERT_TRUE(ForceDirectories(folder + "tools"));
    // edit.sh and editor have execute bits and the other two do not, so the Applications type must
    // list by permission rather than name; "tools" is a folder and is always listed.
    for (const auto& [name, mode] :
         std::map<std::string, mode_t>{{"editor", 0755}, {"edit.sh", 0700}, {"notes.txt", 0644}, {"README", 0600}}) {
        std::ofstream(folder + name) << "#!/bin/sh\n";
        ASSERT_EQ(chmod((folder + name).c_str(), mode), 0) << name;
    }
    dlg_->DlgOpenExe->SetInitialDir(folder);
    // Sorts the names the open file dialog shows, since their display order is not fixed.
    auto sorted = [] {
        std::vector<std::string> names = uitest::FileDialogNames();
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> programs{"edit.sh", "editor", "tools"};
    const std::vector<std::string> every{"README", "edit.sh", "editor", "notes.txt", "tools"};
    std::vector<std::string> shown;
    // The dialog fills its list after opening, so each check polls with WaitUntil; switching back
    // to Applications must narrow the list again before "editor" is chosen.
    uitest::WhenDialogOpens([&] {
        EXPECT_TRUE(uitest::WaitUntil([&] { return (shown = sorted()) == programs; }))
            << "the programs' type lists " << testing::PrintToString(shown);
        uitest::ChooseFileType("All Files");
        EXPECT_TRUE(uitest::WaitUntil([&] { return (shown = sorted()) == every; }))
            << "All Files lists " << testing::PrintToString(shown);
        uitest::ChooseFileType("Applications");
        EXPECT_EQ(sorted(), programs);
        uitest::AcceptFileDialog("editor");
    });
    // SetDialogService returns the scripted service it replaces; null brings up the real dialog,
    // and the scripted one is put back straight after.
    TDialogService* scripted = SetDialogService(nullptr);
    dlg_->BtnEditor(dlg_->btnEditorImages);
    SetDialogService(scripted);
    // The accepted name comes back as a full path in the initial folder.
    EXPECT_EQ(dlg_->edtEditorImages->GetText(), folder + "editor");
}

TEST_F(FormatsDialogTest, NumbersTheCombosDoNotListAreKeptOnOK) {
    // An exchange file from elsewhere holds actions and storage methods the combos do not list:
    // they show no item, and OK keeps each number unless the user picks an item.
    WriteKnownFormats({"END"});
    TStringList lines;
    lines.Add("[Formats]");
    // Values 7, 9 and storage 5 match no combo item (5 would need item 6).
    lines.Add("ImageFormat=*.jpg;#7#9#5#/usr/bin/gimp");
    lines.Add("OtherFormat=*.*#200#1#-5#");
    lines.SaveToFile(dir_ + "elsewhere.fmt");
    Open()->FormShow(dlg_);
    dialogs_.Answer(mrOk, dir_ + "elsewhere.fmt");
    dlg_->btnloadClick(nullptr);
    TFormatRecords& r = FormatRecords();
    // An unlisted value shows no selection rather than the nearest item.
    EXPECT_EQ(dlg_->cmbSCImages->GetItemIndex(), -1);
    EXPECT_EQ(dlg_->cmbDBImages->GetItemIndex(), -1);
    // Only the Other second number is picked by the user: it becomes 2 while 200 and -5 stay as
    // loaded.
    dlg_->cmbDCOther->SetItemIndex(2);
    dlg_->BitBtn4Click(dlg_->BitBtn4);
    EXPECT_EQ(r[lmImage], (TFormatRecord{"*.jpg;", 7, 9, "/usr/bin/gimp", 5}));
    EXPECT_EQ(r[lmOther], (TFormatRecord{"*.*", 200, 2, "", -5}));
    // Every queued answer was used: the load dialog was shown and no message followed.
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

TEST_F(FormatsDialogTest, ButtonsFindTheirKindByName) {
    WriteKnownFormats({"END"});
    Open();
    struct Case {
        TObject* Button;
        TLMFileTypes Kind;
    };
    TButton other(nullptr);
    other.SetName("btnOther");
    // The kind comes from the name of the sender: each "btnExt..." and "btnAssoc..." button names
    // its kind. The dialog itself maps to images, a "btnOther" button to no kind (not lmOther),
    // and null to no kind.
    const Case cases[] = {
        {dlg_->btnExtImages, lmImage},   {dlg_->btnExtvideos, lmVideo},   {dlg_->btnExtsounds, lmSound},
        {dlg_->btnExttext, lmText},      {dlg_->btnExtOffice, lmOffice},  {dlg_->btnExtcustom, lmCustom},
        {dlg_->btnAssocText, lmText},    {dlg_->btnAssocOffice, lmOffice}, {dlg_, lmImage},
        {&other, lmnone},                {nullptr, lmnone},
    };
    // Names the case in a failure message, using "null" when there is no sender.
    for (const Case& c : cases) EXPECT_EQ(dlg_->GetFormatInfo(c.Button), c.Kind) << (c.Button ? static_cast<TComponent*>(c.Button)->GetName() : "null");
}

TEST_F(FormatsDialogTest, SelectChoosesAmongTheKnownFormatsOfItsKind) {
    WriteMediaFormats({"avi"});
    WriteKnownFormats({"*.avi#AVI Video#VIDEO#FALSE", "*.mp4#MPEG-4#VIDEO#FALSE", "*.mkv#Matroska#VIDEO#FALSE",
                       "*.wav#Wave#SOUND#TRUE", "*.xyz##VIDEO#FALSE", "END"});
    Open();
    // The box is matched without regard to case or spaces: *.MKV and *.avi start checked, and
    // *.other, not a known video mask, has no row.
    dlg_->edtExtVideos->SetText("*.MKV; *.avi;*.other;");
    std::vector<std::pair<std::string, bool>> shown;
    std::vector<TChooseFormatItem> texts;
    // The form lists only the video entries, in list order, so the wav entry is absent.
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* Form) {
        auto* choose = static_cast<TdlgChooseFormat*>(Form);
        EXPECT_TRUE(choose->Label2->GetVisible());
        EXPECT_EQ(choose->Label2->GetCaption(), "(formats that your system does not support are displayed in red)");
        for (Integer i = 0; i < choose->lbxFormats->GetCount(); ++i) {
            shown.emplace_back(choose->lbxFormats->GetItems()->Get(i), choose->lbxFormats->GetChecked(i));
            texts.push_back(choose->gettextstring(i));
        }
        // Checks *.mp4, the second row; on OK the box becomes every checked mask in list order.
        choose->lbxFormats->SetChecked(1, true);
    });
    dlg_->btnExtImagesClick(dlg_->btnExtvideos);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{
                         {"*.avi", true}, {"*.mp4", false}, {"*.mkv", true}, {"*.xyz", false}}));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].Text, "AVI Video (*.avi)");
    EXPECT_FALSE(texts[0].Unsupported);
    EXPECT_EQ(texts[1].Text, "MPEG-4 (*.mp4)");
    EXPECT_TRUE(texts[1].Unsupported);
    EXPECT_EQ(texts[3].Text, "*.xyz file");
    // Masks the list does not know leave the box; the checked ones come in list order.
    EXPECT_EQ(dlg_->edtExtVideos->GetText(), "*.avi;*.mp4;*.mkv;");

    // "&All" checks everything; Cancel leaves the box alone.
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        auto* choose = static_cast<TdlgChooseFormat*>(Form);
        // BitBtn3 checks every row; Cancel then discards that choice.
        choose->BitBtn3Click(nullptr);
        EXPECT_EQ(choose->CheckedMasks(), "*.avi;*.mp4;*.mkv;*.xyz;");
    });
    dlg_->btnExtImagesClick(dlg_->btnExtvideos);
    EXPECT_EQ(dlg_->edtExtVideos->GetText(), "*.avi;*.mp4;*.mkv;");
}

TEST(CustomFormats, AnAnswerBecomesAMaskOfMoreThanTwoCharacters) {
    struct Case {
        const char* Answer;
        const char* Mask;
    };
    // An answer is trimmed and lowercased, a leading "*." or "." and a trailing ";" or "," are
    // removed, and what is left becomes "*.<rest>". Nothing left, as from "*", "*." or ";", gives
    // an empty mask; one or two characters still give a mask ("a" to "*.a").
    const Case cases[] = {
        {"abc", "*.abc"}, {".abc", "*.abc"}, {"ab", "*.ab"},   {"*", ""},       {"", ""},       {"*.", ""},
        {"*.ABC;", "*.abc"}, {"txt,", "*.txt"}, {"a", "*.a"},  {" .Md ", "*.md"}, {";", ""},
    };
    // Names the answer in a failure message.
    for (const Case& c : cases) EXPECT_EQ(CustomFormatMask(c.Answer), c.Mask) << c.Answer;
}

TEST_F(FormatsDialogTest, TheAddDialogEditsTheCustomMasks) {
    WriteKnownFormats({"END"});
    Open();
    dlg_->edtExtCustom->SetText("*.aaa;*.bbb;");
    // The form starts from the box's two masks; its first input prompt is request 1, after the
    // form itself.
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* add = static_cast<TdlgAddFormat*>(Form);
        EXPECT_EQ(add->GetCaption(), "Add Custom Formats");
        // Each add consumes one input answer queued below: "abc" is added as *.abc, "*" yields an
        // empty mask and is skipped, and Cancel adds nothing.
        add->btnaddClick(nullptr);  // "abc"
        add->btnaddClick(nullptr);  // "*": not added
        add->btnaddClick(nullptr);  // cancelled
        // With no row selected, remove does nothing; selecting row 0 then removes *.aaa.
        add->btnremoveClick(nullptr);  // nothing selected
        add->lbxformats->SetItemIndex(0);
        add->btnremoveClick(nullptr);
    });
    dialogs_.Answer(mrOk, "abc").Answer(mrOk, "*").Answer(mrCancel, "xyz");
    dlg_->btnExtcustomClick(dlg_->btnExtcustom);
    EXPECT_EQ(dialogs_.Requests()[1].Caption, "Add Format");
    EXPECT_EQ(dialogs_.Requests()[1].Text, "Please enter the extension to add (e.g. *.abc)");
    // OK writes the remaining rows back in order: *.bbb then the added *.abc.
    EXPECT_EQ(dlg_->edtExtCustom->GetText(), "*.bbb;*.abc;");
}

TEST_F(FormatsDialogTest, ExpandFormatSupportAddsTheUnsupportedFormatsTheEnginePlays) {
    WriteMediaFormats({"wav"});
    WriteKnownFormats({"*.wav#Wave#SOUND#FALSE", "*.mp3#MP3#SOUND#FALSE", "*.ogg#Ogg#SOUND#FALSE",
                       "*.flac#FLAC#SOUND#FALSE", "*.mp4#MP4#VIDEO#TRUE", "END"});
    // The engine is reported to play these four extensions, given in capitals with a leading dot.
    FormatServices().MediaExtensions = [] {
        return std::vector<std::string>{".MP3", ".MP4", ".OGG", ".WAV"};
    };
    Open();
    const std::string tail =
        "\n\nYou may be able to further expand the supported formats of Lumora by installing more GStreamer "
        "plug-ins.  Would you like to veiw more information on this now?";
    // btnExtImagesClick with no sender has no kind and shows nothing, so this Cancel answers the
    // confirmation of the build that follows.
    dialogs_.Answer(mrCancel);
    dlg_->btnExtImagesClick(nullptr);  // no kind: nothing
    // Declining the confirmation adds nothing to win.ini.
    dlg_->btnBuildExtensionsClick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text,
              "This process will ask the installed GStreamer plug-ins which media formats they play and add any "
              "extensions that are not presently registered.");
    // Of the engine's extensions, *.mp3 and *.ogg are unsupported sound entries and are added;
    // *.wav is already an MCI key, *.mp4 is already TRUE and *.flac is not played, giving 2. Yes
    // to the closing question opens help context 127.
    dialogs_.Answer(mrOk).Answer(mrYes);
    dlg_->btnBuildExtensionsClick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text, "Support for 2 was updated!" + tail);
    EXPECT_EQ(Application->GetLastHelpContext(), 127);
    TIniFile ini(dir_ + "windows/win.ini");
    TStringList keys;
    ini.ReadSection("MCI Extensions", &keys);
    // New keys are appended in lowercase after the existing "wav", in list order.
    EXPECT_EQ(keys.GetCommaText(), "wav,mp3,ogg");
    // Nothing the engine plays is missing any more.
    FormatServices().MediaExtensions = [] { return std::vector<std::string>{".WAV"}; };
    // Only WAV is played now and it is already registered, so the count message changes; No skips
    // the help.
    dialogs_.Answer(mrOk).Answer(mrNo);
    dlg_->btnBuildExtensionsClick(nullptr);
    EXPECT_EQ(dialogs_.Requests().back().Text, "No multimedia formats needed updating!" + tail);
    EXPECT_EQ(dialogs_.Pending(), 0u);
}
