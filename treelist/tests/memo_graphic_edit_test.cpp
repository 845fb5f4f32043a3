// The memo editor (line breaks, keys, long texts, wrapping) and the picture editor with its
// floating toolbar: what the cell shows, the bar's layout and place, its buttons' states and
// actions (clipboard, picture dialogs for every registered class, the cell), and when it shows.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/resources.h"
#include "framework/testing/metafile_writer.h"
#include "framework/windows_gdi.h"
#include "treelist/inplace_graphic_edit.h"
#include "treelist/inplace_memo_edit.h"
#include "treelist/picture_value.h"
#include "treelist/tests/button_editor_fixture.h"
#include "treelist/tests/picture_bytes.h"

namespace {

// Memo editor whose scroll-bar and wrap settings are plain public fields. A test sets Bars and
// Wrap before each Open, and the editor reads them through the two overridden getters.
class TTestMemoEdit : public TgxInplaceMemoEdit {
    LUMORA_CLASS(TTestMemoEdit, TgxInplaceMemoEdit)
public:
    explicit TTestMemoEdit(TComponent* AOwner) : TgxInplaceMemoEdit(AOwner) {}
    // By default the memo has no scroll bars and wraps its lines.
    TScrollStyle Bars = ssNone;
    bool Wrap = true;
    TScrollStyle GetScrollBars() override { return Bars; }
    bool GetWordWrap() override { return Wrap; }
};

using MemoGraphicEditMemo = ButtonEditorFixture<TTestMemoEdit>;

// A picture editor as a picture column binds it: the cell's value is a field, the picture it
// stores becomes the value, and what the editor asks of the cell is logged.
class TTestGraphicEdit : public TgxInplaceGraphicEdit {
    LUMORA_CLASS(TTestGraphicEdit, TgxInplaceGraphicEdit)
public:
    explicit TTestGraphicEdit(TComponent* AOwner) : TgxInplaceGraphicEdit(AOwner) {}
    // The cell's picture is kept as its saved bytes in a string Variant, and Null means no
    // picture. AssignPicture writes it and ClearPicture resets it.
    Variant Value = Variant::Null();
    TGraphicClass Class = nullptr;
    TgxPopupToolBarWindow* Settings = nullptr;
    // Starts at NoToolBarPos; each SetPopupToolBarPos call overwrites it with the place the editor
    // reports.
    TPoint StoredPos = NoToolBarPos;
    bool PosStored = true;
    // Entries are "assign <class> <w>x<h>", "clear" and "custom", in call order, so a test can
    // check which cell actions a button caused.
    std::vector<std::string> Log;
    // One entry per FocusNeighbourColumn call, true when the move is backward.
    std::vector<bool> Moves;
    TGraphicClass GetGraphicClass() override { return Class; }
    void GetEditValue(Variant& V) override { V = Value; }
    // The graphic is saved to a memory stream and its raw bytes become Value. A paste or load
    // therefore ends as the same bytes the cell paints from. A 5 x 3 bitmap logs "assign TBitmap
    // 5x3".
    void AssignPicture(TPicture* Picture) override {
        TMemoryStream s;
        Picture->GetGraphic()->SaveToStream(&s);
        Value = Variant(std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize())));
        Log.push_back("assign " + std::string(Picture->GetGraphic()->ClassName()) + " " +
                      std::to_string(Picture->GetWidth()) + "x" + std::to_string(Picture->GetHeight()));
    }
    void ClearPicture() override {
        Value = Variant::Null();
        Log.push_back("clear");
    }
    // Only a Null value counts as empty here. A Variant holding an empty string or unreadable
    // bytes is not empty to this override, even though the cell paints it as empty.
    bool IsPictureEmpty() override { return Value.IsNull(); }
    void DoCustomClick() override { Log.push_back("custom"); }
    TgxPopupToolBarWindow* GetPopupToolBar() override { return Settings; }
    void GetPopupToolBarPos(TPoint& Pos) override { Pos = StoredPos; }
    void SetPopupToolBarPos(Integer X, Integer Y) override { StoredPos = TPoint{X, Y}; }
    bool GetPopupToolBarPosStored() override { return PosStored; }
    void FocusNeighbourColumn(bool Backward) override { Moves.push_back(Backward); }
};

// SetUp hands the fixture's bar settings to the editor and makes a temporary folder for the load
// and save files. TearDown empties the clipboard so a copied picture cannot enable Paste in a
// later test, then removes the folder.
struct MemoGraphicEditPicture : ButtonEditorFixture<TTestGraphicEdit> {
    void SetUp() override {
        ButtonEditorFixture<TTestGraphicEdit>::SetUp();
        editor->Settings = &settings;
        // The process id in the folder name keeps two runs of the test program from sharing files.
        folder = std::filesystem::temp_directory_path() / ("lumora_graphic_edit_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        Clipboard()->Clear();
        std::filesystem::remove_all(folder);
        ButtonEditorFixture<TTestGraphicEdit>::TearDown();
    }
    TgxPopupToolBar* Bar() { return editor->GetToolBar(); }
    bool Enabled(TgxPopupToolBarButton B) { return Bar()->GetButton(B)->GetEnabled(); }
    // Clicks the centre of the button's bounds; a button at {23, 0, 46, 22} is clicked at (34,
    // 11). Events are processed so the button's action has run before the test checks it.
    void Press(TgxPopupToolBarButton B) {
        const TRect r = Bar()->GetButton(B)->GetBoundsRect();
        uitest::Click(Bar(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        uitest::ProcessEvents();
    }
    std::string File(const std::string& Name) { return (folder / Name).string(); }
    void Write(const std::string& Name, const std::string& Bytes) {
        // Writes in binary mode so picture bytes are stored unchanged.
        std::ofstream(File(Name), std::ios::binary) << Bytes;
    }
    std::string Read(const std::string& Name) {
        std::ifstream in(File(Name), std::ios::binary);
        // Reads the whole file back as bytes.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The bar settings returned by GetPopupToolBar. Tests change alignment, buttons, captions and
    // visibility here, then reopen the editor to see the effect.
    TgxPopupToolBarWindow settings;
    std::filesystem::path folder;
};

}  // namespace

// ---- the memo editor -------------------------------------------------------------------------

TEST_F(MemoGraphicEditMemo, EnterBreaksTheLineAndCtrlEnterOrAReadOnlyMemoHandsItOn) {
    host->Text = "ab";
    Open(TRect{10, 20, 150, 80});
    // The caret goes to the end so Enter breaks the line after "ab".
    editor->MoveCaretToEnd();
    uitest::PressKey(editor, VK_RETURN);
    uitest::TypeText(editor, "c");
    EXPECT_EQ(editor->GetText(), "ab\r\nc");
    // A plain Enter in a writable memo is used by the memo and not handed to the host.
    EXPECT_TRUE(host->Keys.empty());
    // Ctrl+Enter goes to the host even though the memo is writable.
    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    EXPECT_EQ(host->Keys, std::vector<Word>{VK_RETURN});
    // Once read-only, the memo hands even a plain Enter to the host, and the text stays the same.
    editor->SetReadOnly(true);
    uitest::PressKey(editor, VK_RETURN);
    EXPECT_EQ(host->Keys, (std::vector<Word>{VK_RETURN, VK_RETURN}));
    EXPECT_EQ(editor->GetText(), "ab\r\nc");
    // A host that does not allow the change: Enter does nothing, and stays with the editor.
    editor->SetReadOnly(false);
    host->Modify = false;
    uitest::PressKey(editor, VK_RETURN);
    EXPECT_EQ(editor->GetText(), "ab\r\nc");
    // Two keys, as before: with Modify false the Enter neither edits the text nor reaches the
    // host.
    EXPECT_EQ(host->Keys.size(), 2u);
}

TEST_F(MemoGraphicEditMemo, CaretKeysMoveInTheTextAfterTheContainersKeyEvent) {
    std::vector<Word> events;
    host->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { events.push_back(Key); };
    host->Text = "one\ntwo\nthree";
    Open(TRect{10, 20, 150, 90});
    editor->MoveCaretToEnd();
    // The text loads with CRLF breaks, so the end is at 3 + 2 + 3 + 2 + 5 = 15.
    const Integer end = editor->GetSelStart();
    uitest::PressKey(editor, VK_UP);
    // From the end of "three" to the end of "two" (characters 5 to 8).
    EXPECT_LT(editor->GetSelStart(), end);
    EXPECT_GE(editor->GetSelStart(), 5);
    EXPECT_LE(editor->GetSelStart(), 8);
    uitest::PressKey(editor, VK_NEXT);
    // The container's OnKeyDown saw both caret keys, in order, before the memo moved the caret.
    EXPECT_EQ(events, (std::vector<Word>{VK_UP, VK_NEXT}));
    EXPECT_TRUE(host->Keys.empty());  // the cell is not left
    // The key event can take the key: then the caret stays.
    host->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { Key = 0; };
    const Integer at = editor->GetSelStart();
    uitest::PressKey(editor, VK_UP);
    EXPECT_EQ(editor->GetSelStart(), at);
    // Tab and Esc still leave the cell.
    uitest::PressKey(editor, VK_ESCAPE);
    EXPECT_EQ(host->Keys, std::vector<Word>{VK_ESCAPE});
}

TEST_F(MemoGraphicEditMemo, AnyTextLoadsWithItsBreaksAsCrLfAndStaysEditable) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "line" + std::to_string(i) + "\n";
    // Mixes the three break forms (LF, CR, CRLF) ahead of 20000 LF-ended lines, to check
    // conversion and that a large text still loads editable.
    host->Text = "a\nb\rc\r\nd" + big;
    Open(TRect{10, 20, 150, 80});
    // Each break form becomes CRLF, so "a\nb\rc\r\nd" reads back as "a\r\nb\r\nc\r\nd". The big
    // text ends with a break, so the typed "z" lands after a final CRLF.
    std::string expected = "a\r\nb\r\nc\r\nd";
    for (int i = 0; i < 20000; ++i) expected += "line" + std::to_string(i) + "\r\n";
    EXPECT_EQ(editor->GetEditValueText(), expected);
    EXPECT_FALSE(editor->GetReadOnly());
    editor->MoveCaretToEnd();
    uitest::TypeText(editor, "z");
    EXPECT_EQ(editor->GetEditValueText(), expected + "z");
}

TEST_F(MemoGraphicEditMemo, WrappingAndScrollBarsFollowTheSettings) {
    // 200 characters with no spaces, far wider than the 140-pixel cell, so wrapping is visible in
    // the character positions.
    host->Text = std::string(200, 'w');
    struct Case {
        bool Wrap;
        TScrollStyle Bars;
    } cases[] = {{true, ssNone}, {false, ssHorizontal}, {false, ssNone}, {true, ssBoth}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Wrap) + " " + std::to_string(int(c.Bars)));
        editor->Wrap = c.Wrap;
        editor->Bars = c.Bars;
        Open(TRect{10, 20, 150, 80});
        EXPECT_EQ(editor->GetWordWrapping(), c.Wrap);
        const DWORD style = DWORD(GetWindowLong(editor, GWL_STYLE));
        // ES_AUTOHSCROLL is absent exactly when the memo wraps.
        EXPECT_EQ((style & ES_AUTOHSCROLL) == 0, c.Wrap);
        // The horizontal bar comes with ssHorizontal or ssBoth, the vertical one only with ssBoth.
        // The {true, ssBoth} case checks a wrapping memo that still has a horizontal bar.
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.Bars == ssHorizontal || c.Bars == ssBoth);
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.Bars == ssBoth);
        // The last character is on a later line only when the line wraps.
        const TPoint last = LParamToPoint(editor->Perform(EM_POSFROMCHAR, 199, 0));
        const TPoint first = LParamToPoint(editor->Perform(EM_POSFROMCHAR, 0, 0));
        EXPECT_EQ(last.Y > first.Y, c.Wrap);
    }
}

// ---- the picture editor ----------------------------------------------------------------------

TEST(MemoGraphicEditToolBarPlace, OnTheAskedSideOrTheOtherAndAlwaysOnTheScreen) {
    const TRect work{0, 0, 1000, 700};
    // The bar is 60 wide and 200 tall in a 1000 x 700 work area. With ptaRight and an editor
    // ending at 980, 980 + 60 = 1040 is past 1000, so the bar goes left at 900 - 60 = 840. With
    // ptaBottom and an editor ending at 580, 580 + 200 = 780 is past 700, so it goes above at 560
    // - 200 = 360.
    const TPoint bar{60, 200};
    struct Case {
        TgxPopupToolBarAlignment Alignment;
        TRect Editor;
        TPoint Expected;
    } cases[] = {
        {ptaRight, {100, 100, 200, 120}, {200, 100}},
        {ptaRight, {900, 100, 980, 120}, {840, 100}},   // no room on the right: on the left
        {ptaLeft, {100, 100, 200, 120}, {40, 100}},
        {ptaLeft, {30, 100, 200, 120}, {200, 100}},     // no room on the left: on the right
        {ptaBottom, {100, 100, 200, 120}, {100, 120}},
        {ptaBottom, {100, 560, 200, 580}, {100, 360}},  // no room below: above
        {ptaTop, {100, 300, 200, 320}, {100, 100}},
        {ptaTop, {100, 100, 200, 120}, {100, 120}},     // no room above: below
        {ptaRight, {100, 600, 200, 620}, {200, 500}},   // moved up into the work area
        {ptaBottom, {980, 100, 1040, 120}, {940, 120}}, // moved left into it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Alignment)) + " " + std::to_string(c.Editor.Left));
        EXPECT_EQ(PlacePopupToolBar(c.Alignment, c.Editor, bar, work), c.Expected);
    }
}

TEST_F(MemoGraphicEditPicture, ACellShowsItsPictureOrTheEditorsColour) {
    // With no readable picture the cell paints the editor's colour, so yellow marks an empty cell.
    host->SetColor(clYellow);
    Open(TRect{10, 20, 130, 80});
    const uitest::TCapture none = uitest::Capture(editor);
    EXPECT_EQ(none.Pixel(1, 1), clYellow);
    EXPECT_EQ(none.Pixel(none.Width - 2, none.Height - 2), clYellow);
    // An empty string and three stray bytes both paint as an empty cell.
    for (const Variant& empty : {Variant(std::string()), Variant(std::string("\x01\x02\x03"))}) {
        editor->Value = empty;
        editor->Invalidate();
        EXPECT_EQ(uitest::Capture(editor).Pixel(5, 5), clYellow);
    }
    // Bytes no bitmap reads show as an empty cell too.
    editor->Value = Variant(std::string(64, 'x'));
    editor->Invalidate();
    EXPECT_EQ(uitest::Capture(editor).Pixel(5, 5), clYellow);
    // A 100 x 50 picture stretched into the 120 x 80 cell keeps its shape at the top-left.
    editor->Value = Variant(BitmapBytes(100, 50, clRed));
    editor->ShowEditorAt(TRect{10, 20, 130, 100});
    editor->Invalidate();
    uitest::TCapture shot = uitest::Capture(editor);
    // The 100 x 50 picture scales by 120 / 100 = 1.2 to 120 x 60. Row 58 is still picture, and row
    // 61 is below it, so it shows yellow.
    EXPECT_EQ(shot.Pixel(2, 2), clRed);
    EXPECT_EQ(shot.Pixel(117, 58), clRed);
    EXPECT_EQ(shot.Pixel(2, 61), clYellow);
}

TEST_F(MemoGraphicEditPicture, TheBarIsGlyphsBelowTheCellOrCaptionsBesideIt) {
    settings.SetAlignment(ptaBottom);
    Open(TRect{10, 20, 130, 80});
    ASSERT_TRUE(Bar()->IsShowing());
    // With ptaBottom the bar's top-left sits on the editor's bottom-left corner in screen
    // coordinates.
    const TPoint editorBottomLeft = editor->ClientToScreen({0, editor->GetHeight()});
    EXPECT_EQ(Bar()->GetLeft(), editorBottomLeft.X);
    EXPECT_EQ(Bar()->GetTop(), editorBottomLeft.Y);
    const TRect cut = Bar()->GetButton(ptbCut)->GetBoundsRect();
    const Integer h = cut.Height();
    EXPECT_GE(h, 22);
    // Glyph buttons are one pixel wider than tall and stand in one row. With h = 22 each is 23
    // wide, the six make 138, and Save, the sixth, starts at 115.
    EXPECT_EQ(cut.Width(), h + 1);
    EXPECT_EQ(Bar()->GetClientWidth(), 6 * (h + 1));
    EXPECT_EQ(Bar()->GetClientHeight(), h);
    EXPECT_EQ(Bar()->GetButton(ptbSave)->GetBoundsRect().Left, 5 * (h + 1));
    EXPECT_EQ(Bar()->GetButton(ptbCut)->GetCaption(), "");
    // Only the custom button is hidden in the default button set.
    EXPECT_FALSE(Bar()->GetButton(ptbCustom)->GetVisible());
    EXPECT_EQ(Bar()->GetCaption(), "Toolbox");

    // At the right, a column of buttons with their captions, and the custom one.
    settings.SetAlignment(ptaRight);
    settings.SetButtons(TgxPopupToolBarButtons{ptbCopy, ptbPaste, ptbCustom});
    settings.SetCustomButtonCaption("Rotate");
    // The editor is hidden and opened again so the changed settings take effect.
    editor->HideEditWindow();
    Open(TRect{10, 20, 130, 80});
    EXPECT_EQ(Bar()->GetLeft(), editor->ClientToScreen({editor->GetWidth(), 0}).X);
    EXPECT_EQ(Bar()->GetTop(), editor->ClientToScreen({0, 0}).Y);
    EXPECT_EQ(Bar()->GetButton(ptbCopy)->GetCaption(), "&Copy");
    EXPECT_EQ(Bar()->GetButton(ptbCustom)->GetCaption(), "Rotate");
    EXPECT_FALSE(Bar()->GetButton(ptbCut)->GetVisible());
    // Three captioned buttons stack h apart, so the custom one, third, starts at 2h.
    EXPECT_EQ(Bar()->GetClientHeight(), 3 * h);
    // Captions make the column wider than a glyph button.
    EXPECT_GT(Bar()->GetClientWidth(), h + 1);
    EXPECT_EQ(Bar()->GetButton(ptbCustom)->GetBoundsRect().Top, 2 * h);
    Press(ptbCustom);
    EXPECT_EQ(editor->Log, std::vector<std::string>{"custom"});
    // Without captions the column is glyphs only.
    settings.SetShowCaptions(false);
    editor->HideEditWindow();
    Open(TRect{10, 20, 130, 80});
    EXPECT_EQ(Bar()->GetClientWidth(), h + 1);
}

TEST_F(MemoGraphicEditPicture, ButtonsNeedAPictureWritingOrAPictureOnTheClipboard) {
    Clipboard()->Clear();
    struct Case {
        bool Picture, ReadOnly;
        // Per case the expected enabled state is as follows. Cut and Delete need a picture and a
        // writable cell. Copy and Save need a picture. Load needs a writable cell. Paste stays off
        // because the clipboard was emptied. Custom is enabled in every case.
        bool Cut, Copy, Paste, Delete, Load, Save;
    } cases[] = {
        {true, false, true, true, false, true, true, true},
        {false, false, false, false, false, false, true, false},
        {true, true, false, true, false, false, false, true},
        {false, true, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Picture) + std::to_string(c.ReadOnly));
        editor->Value = c.Picture ? Variant(BitmapBytes(4, 4, clRed)) : Variant::Null();
        editor->SetReadOnly(c.ReadOnly);
        Open();
        EXPECT_EQ(Enabled(ptbCut), c.Cut);
        EXPECT_EQ(Enabled(ptbCopy), c.Copy);
        EXPECT_EQ(Enabled(ptbPaste), c.Paste);
        EXPECT_EQ(Enabled(ptbDelete), c.Delete);
        EXPECT_EQ(Enabled(ptbLoad), c.Load);
        EXPECT_EQ(Enabled(ptbSave), c.Save);
        EXPECT_TRUE(Enabled(ptbCustom));
        // Hidden before the next case so Open loads the new value and read-only state.
        editor->HideEditWindow();
    }
    // Another program copies a picture: Paste is enabled at once.
    editor->SetReadOnly(false);
    Open();
    EXPECT_FALSE(Enabled(ptbPaste));
    uitest::TCapture image;
    image.Width = 3;
    image.Height = 2;
    // 3 x 2 = 6 pixels, all the same value.
    image.Pixels.assign(6, 0xFF00FF00u);
    uitest::SetClipboardImageFromOtherProgram(image);
    // Waited for, since the clipboard change from the other program reaches the editor through the
    // event loop.
    EXPECT_TRUE(uitest::WaitUntil([&] { return Enabled(ptbPaste); }));
    Press(ptbPaste);
    EXPECT_EQ(editor->Log, std::vector<std::string>{"assign TBitmap 3x2"});
    // Text on the clipboard turns Paste off again.
    Clipboard()->SetAsText("no picture");
    EXPECT_TRUE(uitest::WaitUntil([&] { return !Enabled(ptbPaste); }));
}

TEST_F(MemoGraphicEditPicture, CopyCutDeleteAndPasteGoThroughTheClipboardAndTheCell) {
    editor->Value = Variant(BitmapBytes(5, 3, clBlue));
    Open();
    Press(ptbCopy);
    uitest::TCapture copied = uitest::ClipboardImage();
    EXPECT_EQ(copied.Width, 5);
    EXPECT_EQ(copied.Pixel(0, 0), clBlue);
    // Copy leaves the cell alone.
    EXPECT_TRUE(editor->Log.empty());
    // A host that does not allow changes: Cut copies only, Delete does nothing.
    host->Modify = false;
    Clipboard()->Clear();
    Press(ptbCut);
    // Without Modify, Cut still copies the picture but logs no clear.
    EXPECT_EQ(uitest::ClipboardImage().Width, 5);
    Press(ptbDelete);
    EXPECT_TRUE(editor->Log.empty());
    host->Modify = true;
    Press(ptbCut);
    // With Modify back on, Cut both copies and clears the cell.
    EXPECT_EQ(editor->Log, std::vector<std::string>{"clear"});
    editor->Invalidate();
    // The cleared cell paints the host colour.
    EXPECT_EQ(uitest::Capture(editor).Pixel(2, 2), ColorToRGB(host->GetColor()));
    Press(ptbPaste);
    // Paste brings the 5 x 3 picture back from the clipboard into the cell.
    EXPECT_EQ(editor->Log, (std::vector<std::string>{"clear", "assign TBitmap 5x3"}));
    editor->Invalidate();
    EXPECT_EQ(uitest::Capture(editor).Pixel(2, 2), clBlue);
}

TEST_F(MemoGraphicEditPicture, LoadAndSaveGoThroughThePictureDialogsForEveryClass) {
    TIcon icon;
    icon.LoadFromResourceName(HInstance, "MAINICON");
    const std::vector<Byte> ico = icon.SaveToBytes();
    lumora_test::TWmfWriter wmfWriter(true, TRect(0, 0, 40, 20));
    wmfWriter.Rectangle(0, 0, 40, 20);
    const std::vector<uint8_t> wmf = wmfWriter.Bytes();
    // A metafile 30 x 10 in one rectangle and 794 x 265 in the other; both are only passed to the
    // writer here.
    const std::vector<uint8_t> emf = lumora_test::TEmfWriter(TRect(0, 0, 30, 10), TRect(0, 0, 794, 265)).Bytes();
    struct Case {
        const char* Name;
        std::string Bytes;
        TGraphicClass Class;
        const char* Ext;
    } cases[] = {{"a.bmp", BitmapBytes(6, 2, clRed), TBitmap::StaticClass(), "bmp"},
                 {"a.ico", std::string(ico.begin(), ico.end()), TIcon::StaticClass(), "ico"},
                 {"a.wmf", std::string(wmf.begin(), wmf.end()), TMetafile::StaticClass(), "emf"},
                 {"a.emf", std::string(emf.begin(), emf.end()), TMetafile::StaticClass(), "emf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Write(c.Name, c.Bytes);
        editor->Value = Variant::Null();
        editor->Class = c.Class;
        editor->Log.clear();
        Open();
        TScriptedDialogs dialogs;
        dialogs.AnswerFiles(mrOk, {File(c.Name)});
        Press(ptbLoad);
        ASSERT_EQ(editor->Log.size(), 1u);
        // rfind at 0 tests only the "assign <class name>" prefix, so the picture's size does not
        // matter.
        EXPECT_EQ(editor->Log[0].rfind("assign " + std::string(c.Class->Name), 0), 0u) << editor->Log[0];
        EXPECT_EQ(dialogs.Requests().at(0).DialogClass, "TOpenPictureDialog");
        // Saved with the filter and extension of the picture's class.
        dialogs.AnswerFiles(mrOk, {File(std::string("saved.") + c.Ext)});
        Press(ptbSave);
        ASSERT_EQ(dialogs.Requests().size(), 2u);
        EXPECT_EQ(dialogs.Requests()[1].DefaultExt, c.Ext);
        // The save dialog's filter and default extension come from the picture's class, through
        // GraphicFilter.
        EXPECT_EQ(dialogs.Requests()[1].Filter, GraphicFilter(c.Class));
        TPicture back;
        back.LoadFromFile(File(std::string("saved.") + c.Ext));
        // The saved file reads back as the same graphic class.
        EXPECT_EQ(back.GetGraphic()->ClassType(), c.Class);
        editor->HideEditWindow();
    }

    // Cancelled dialogs change nothing; an unreadable file raises its class's error and the cell
    // keeps its picture; an empty cell has nothing to save.
    editor->Class = nullptr;
    editor->Value = Variant(BitmapBytes(2, 2, clRed));
    editor->Log.clear();
    Open();
    TScriptedDialogs dialogs;
    // Two scripted cancels: one for the load dialog and one for the save dialog.
    dialogs.Answer(mrCancel).Answer(mrCancel);
    Press(ptbLoad);
    Press(ptbSave);
    EXPECT_TRUE(editor->Log.empty());
    // Starts like a bitmap but cannot be read as one.
    Write("broken.bmp", "BM not really");
    dialogs.AnswerFiles(mrOk, {File("broken.bmp")});
    // Called directly so EXPECT_THROW sees the load error; the log stays empty, so the cell keeps
    // its picture.
    EXPECT_THROW(editor->ToolButtonClick(Bar(), ptbLoad), Exception);
    EXPECT_TRUE(editor->Log.empty());
    editor->Value = Variant::Null();
    // An empty cell asks for no save dialog. The requests stay at three (two cancels and the
    // broken load), and no scripted answer is left.
    editor->ToolButtonClick(Bar(), ptbSave);
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(dialogs.Requests().size(), 3u);
}

TEST_F(MemoGraphicEditPicture, TheBarShowsWithTheFocusAndKeepsTheUsersPlaceAndClose) {
    settings.SetAlignment(ptaBottom);
    Open();
    ASSERT_TRUE(Bar()->IsShowing());
    // A click on the bar leaves the focus with the editor.
    Press(ptbCustom);
    // Clicking a bar button leaves the focus with the editor, so the bar stays shown.
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_TRUE(Bar()->IsShowing());
    // Losing the focus hides it.
    host->SetFocus();
    uitest::ProcessEvents();
    EXPECT_FALSE(Bar()->IsShowing());

    // Moved by the user, it shows at that place the next time, where positions are stored.
    editor->SetFocus();
    uitest::ProcessEvents();
    ASSERT_TRUE(Bar()->IsShowing());
    const TPoint placed{Bar()->GetLeft(), Bar()->GetTop()};
    // The user's move is imitated by shifting the bar 40 right and 30 down.
    Bar()->SetBounds(placed.X + 40, placed.Y + 30, Bar()->GetWidth(), Bar()->GetHeight());
    host->SetFocus();
    // Focus leaves and returns; the bar's place is handed to SetPopupToolBarPos, and the stored
    // point is used when the bar shows again.
    editor->SetFocus();
    uitest::ProcessEvents();
    EXPECT_EQ(editor->StoredPos, (TPoint{placed.X + 40, placed.Y + 30}));
    EXPECT_EQ(Bar()->GetLeft(), placed.X + 40);
    EXPECT_EQ(Bar()->GetTop(), placed.Y + 30);
    // Without stored positions it goes back beside the cell.
    editor->PosStored = false;
    host->SetFocus();
    editor->SetFocus();
    uitest::ProcessEvents();
    EXPECT_EQ(Bar()->GetLeft(), placed.X);

    // Closed by the user it stays hidden, also on the next focus, until the editor loads again.
    Bar()->Perform(WM_CLOSE, 0, 0);
    uitest::ProcessEvents();
    EXPECT_FALSE(Bar()->IsShowing());
    EXPECT_TRUE(Bar()->GetClosedByUser());
    host->SetFocus();
    editor->SetFocus();
    uitest::ProcessEvents();
    EXPECT_FALSE(Bar()->IsShowing());
    editor->HideEditWindow();
    // Opening the editor again shows the bar once more after the user closed it.
    Open();
    EXPECT_TRUE(Bar()->IsShowing());
    // Settings that hide the bar.
    settings.SetVisible(false);
    editor->HideEditWindow();
    Open();
    EXPECT_FALSE(Bar()->IsShowing());
    // Left and Right move to the neighbouring column.
    uitest::PressKey(editor, VK_LEFT);
    uitest::PressKey(editor, VK_RIGHT);
    EXPECT_EQ(editor->Moves, (std::vector<bool>{true, false}));
}
