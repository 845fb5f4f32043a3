// The file dialogs on a folder of pictures made here: the folder chooser, the overwrite dialog
// with both previews, the move and copy dialog on each page, the rename dialog on each page and
// the input form. "file_dialogs --png DIR" saves them as DIR/chooser.png, DIR/overwrite.png,
// DIR/move_directories.png, DIR/move_quick_links.png, DIR/rename.png, DIR/rename_batch.png and
// DIR/input.png (the pictures go into DIR/pictures); without arguments the chooser is shown.

#include <string>

#include "catalogue/file_record_comp.h"
#include "catalogue/img_functions.h"
#include "components/shell_tree.h"
#include "demo/demo_start.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/input.h"
#include "dialogs/move.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "dialogs/rename.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/tree_view.h"

namespace {

// A picture of W x H: a sky, a sea and a sun of the given hue.
void MakePicture(const std::string& Name, Integer W, Integer H, TColor Sun) {
    // Sky over the top half, sea over the bottom half, then a sun drawn last so it sits on top of
    // both.
    TBitmap b;
    b.SetSize(W, H);
    TCanvas* c = b.GetCanvas();
    c->GetBrush()->SetColor(TColor(0xE0B080));
    c->FillRect(TRect(0, 0, W, H / 2));
    c->GetBrush()->SetColor(TColor(0x804010));
    c->FillRect(TRect(0, H / 2, W, H));
    c->GetBrush()->SetColor(Sun);
    // The sun is a circle H/4 across with its left edge at W/2 and its top at H/8; for 320 x 240
    // that is the box (160, 30)–(220, 90).
    c->Ellipse(W / 2, H / 8, W / 2 + H / 4, H / 8 + H / 4);
    TImgFunctions img(nullptr);
    img.SaveBitmapToFile(&b, Name, false, false, 90);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "File dialogs");
    const std::string dir =
        folder.empty() ? GetTempPath() + "lumora-file-dialogs/" : IncludeTrailingPathDelimiter(folder);
    const std::string pictures = dir + "pictures/";
    ForceDirectories(pictures + "Holiday");
    ForceDirectories(pictures + "Incoming");
    // Both pictures share the name sea.jpg but differ in size (320 x 240 against 400 x 300) and
    // sun colour, so the overwrite dialog has two distinguishable previews.
    MakePicture(pictures + "Holiday/sea.jpg", 320, 240, TColor(0x00D0FF));
    MakePicture(pictures + "Incoming/sea.jpg", 400, 300, TColor(0x4040FF));

    TFileRecord current;
    FileRecordFromPath(current, pictures + "Holiday/sea.jpg");
    TFileOpsWindow& w = FileOpsWindow();
    // The record is captured by value, so each call hands the dialogs a copy of the Holiday
    // picture's record.
    w.CurrentFile = [current] { return current; };
    w.PrepareSelectedList = [] { return 3; };
    // Every destination the dialogs ask for is the Incoming folder, the one the move dialog later
    // lists.
    w.RecentDestination = [pictures] { return pictures + "Incoming/"; };
    // The program asks its dimension cache; the demo reads the picture.
    w.ImageDimensions = [](const std::string& FileName) {
        TImgFunctions img(nullptr);
        TImageProperties props;
        // A file that cannot be read gives an empty string; otherwise width, height and depth are
        // joined, so a 24-bit 320 x 240 picture would read "320x240x24bit".
        if (!img.GetImageFileProperties(FileName, props)) return std::string();
        return IntToStr(props.Width) + "x" + IntToStr(props.Height) + "x" + IntToStr(props.BitDepth) + "bit";
    };
    // The quick-link tree gets a top-level "Browse.." entry, then two headings with one folder
    // each: Holiday under favourites, Incoming under recent.
    w.CopyQuickMoveTree = [pictures](TTreeView* Tree) {
        TTreeNodes* nodes = Tree->GetItems();
        nodes->Add(nullptr, "Browse..");
        TTreeNode* favourites = nodes->Add(nullptr, "Favourite Directories");
        nodes->AddChild(favourites, pictures + "Holiday/");
        TTreeNode* recent = nodes->Add(nullptr, "Recent Directories");
        nodes->AddChild(recent, pictures + "Incoming/");
    };

    // The chooser goes into the shared dlgOpenDirectory, and that dialog is freed at the end of
    // main.
    dlgOpenDirectory = new TdlgOpenDirectory(Application);
    if (folder.empty()) {
        std::string chosen;
        // Only the modal chooser is wanted here; the chosen folder is not used and the program
        // ends straight after.
        dlgOpenDirectory->AskDirectory(chosen, pictures, false, "Where would you like to save the pictures?");
        return 0;
    }
    bool ok = true;

    dlgOpenDirectory->lbldlgopen->SetCaption("Where would you like to save the pictures?");
    dlgOpenDirectory->directoryedit->SetText(pictures + "Holiday/");
    uitest::ShowForm(dlgOpenDirectory);
    dlgOpenDirectory->directorylist->SetPath(pictures + "Holiday");
    // Idle turns let the shown dialog process its pending events before it is captured.
    uitest::IdleTurns(2);
    // SaveDemoPng sits left of "&& ok", so every later picture is still attempted after an earlier
    // one fails, while any failure keeps ok false.
    ok = SaveDemoPng(dlgOpenDirectory, dir + "chooser.png") && ok;
    dlgOpenDirectory->Hide();

    auto* overwrite = new TdlgOverwrite(Application);
    overwrite->Prepare(pictures + "Holiday/sea.jpg", pictures + "Incoming/sea.jpg", "");
    uitest::ShowForm(overwrite);
    uitest::IdleTurns(2);
    ok = SaveDemoPng(overwrite, dir + "overwrite.png") && ok;
    overwrite->Free();

    auto* move = new TdlgMove(Application);
    uitest::ShowForm(move);
    // The same dialog is saved once per page, switching the active page and letting it settle in
    // between.
    move->PageControl1->SetActivePage(move->tabDirectories);
    move->movedirectorylist->SetPath(pictures + "Incoming");
    uitest::IdleTurns(2);
    ok = SaveDemoPng(move, dir + "move_directories.png") && ok;
    move->PageControl1->SetActivePage(move->tabQuickLinks);
    uitest::IdleTurns(2);
    ok = SaveDemoPng(move, dir + "move_quick_links.png") && ok;
    move->Free();

    auto* rename = new TdlgRename(Application);
    // The rename dialog starts from the same record that CurrentFile reports.
    rename->RenameRecord->SetRecord(current);
    uitest::ShowForm(rename);
    uitest::IdleTurns(1);
    ok = SaveDemoPng(rename, dir + "rename.png") && ok;
    // The batch page is made active and its change handler run before the batch name and digit
    // count are filled in.
    rename->PageControl1->SetActivePage(rename->Tabbatch);
    rename->PageControl1Change(rename->PageControl1);
    rename->Edtbatchname->SetText("Holiday");
    rename->spnmindigits->SetValue(3);
    uitest::IdleTurns(1);
    ok = SaveDemoPng(rename, dir + "rename_batch.png") && ok;
    rename->Free();

    auto* input = new TdlgInput(Application);
    input->SetCaption("Create Sub-Directory");
    input->lblmessage->SetCaption("Please enter a name for the folder to be created in " + pictures);
    input->edtvalue->SetText("2024 trip");
    uitest::ShowForm(input);
    uitest::IdleTurns(1);
    ok = SaveDemoPng(input, dir + "input.png") && ok;
    input->Free();

    // Resetting the window to a default value drops the lambdas and the copies of the record and
    // folder path they hold.
    dlgOpenDirectory->Free();
    FileOpsWindow() = TFileOpsWindow{};
    return ok ? 0 : 1;
}
