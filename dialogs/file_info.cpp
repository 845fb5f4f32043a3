/*
 * Builds and runs the file information dialog. The constructor lays out every control. FormShow
 * fills the attribute boxes either from ShowFileRecord (one file) or by walking the main window's
 * selected-file list, then moves the controls up over the hidden keywords group. btnokClick writes
 * the boxes back through SetFileAttributeInformation. It then stores the description, but only
 * when the hidden chkdescrchanged flag shows an edit. In selection mode, SelectedCount() prepares
 * the list that SelectedRecord then reads by index, so the count must come first.
 */
#include "dialogs/file_info.h"

#include <set>

#include "catalogue/file_record_comp.h"
#include "catalogue/temp_db.h"
#include "dialogs/file_ops_window.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/math_utils.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "platform/file_copy.h"

namespace {

// Above this many selected files their facts are gathered with a progress display.
constexpr Integer kQuietSelection = 100;

// 96-dpi pixels on this screen.
Integer ScreenPixels(Integer Pixels) {
    // Scales by the screen's pixels per inch over 96; at 120 dpi, 345 becomes 345 / 96 * 120 =
    // 431.25, rounded to 431.
    return static_cast<Integer>(Round(static_cast<double>(Pixels) / 96.0 * Screen->GetPixelsPerInch()));
}

// False when the main window installed no SelectedFileRecord, so callers just skip the entry;
// Index refers to the list that SelectedCount() last prepared.
bool SelectedRecord(Integer Index, TFileRecord& Rec) {
    const auto& record = FileOpsWindow().SelectedFileRecord;
    return record && record(Index, Rec);
}

// Whether some file has an attribute set and whether some file has it clear.
struct TSeen {
    bool Set = false;
    bool Clear = false;
    void Add(bool On) { (On ? Set : Clear) = true; }
    // Set == Clear covers both a mix (some set, some clear) and no file seen at all, and either
    // shows grayed; e.g. three files all read-only give Set only, so cbChecked.
    TCheckBoxState State() const { return Set == Clear ? cbGrayed : Set ? cbChecked : cbUnchecked; }
};

// The attribute word with the bit of each box that is not grayed set or cleared as it shows.
Integer Applied(Integer Attr, TCheckBox* Box, Integer Bit) {
    // Only a checked or unchecked box changes Bit; a grayed box, from a mixed selection, leaves
    // each file's own bit as it is.
    if (Box->GetState() == cbChecked) return Attr | Bit;
    if (Box->GetState() == cbUnchecked) return Attr & ~Bit;
    return Attr;
}

}  // namespace

// Static, so it carries from one OK to the next showing, across dialog instances; FormShow clears
// it after using it.
bool TdlgFileInfo::FocusDescription = false;

TdlgFileInfo::TdlgFileInfo(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgFileInfo");
        SetCaption("File Information");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetShowHint(true);
        SetClientWidth(360);
        SetClientHeight(500);
        SetHelpContext(115);
        // The facts are gathered on showing, so the opener must set ShowFileRecord and the
        // description before the dialog is shown.
        OnShow = [this](TObject* Sender) { FormShow(Sender); };

        ShowFileRecord = new TFileRecordComp(this);
        ShowFileRecord->SetName("ShowFileRecord");

        TDialogBuilder b(this);
        // Laid out with the keywords shown; FormShow closes the gap they leave.
        Bevel1 = b.Add(new TBevel(this), this, "Bevel1", 4, 4, 352, 454);
        Bevel1->SetShape(bsFrame);
        lblfile = b.Add(new TLabel(this), this, "lblfile", 14, 12, 332, 16);
        lblfile->SetAutoSize(false);
        lblfile->SetBounds(14, 12, 332, 16);
        lblfile->GetFont()->SetStyle({fsBold});
        lblfile->SetCaption("");

        GroupBox3 = b.Group(this, "GroupBox3", "File Information", 12, 32, 336, 106);
        memfileinfo = b.Add(new TMemo(this), GroupBox3, "memfileinfo", 8, 18, 320, 80);
        memfileinfo->SetReadOnly(true);
        memfileinfo->SetScrollBars(ssVertical);
        memfileinfo->SetTabOrder(0);

        GroupBox2 = b.Group(this, "GroupBox2", "Keywords of File", 12, 142, 336, 110);

        GroupBox1 = b.Group(this, "GroupBox1", "Description", 12, 256, 336, 120);
        txtDescription = b.Add(new TMemo(this), GroupBox1, "txtDescription", 8, 18, 320, 94);
        txtDescription->SetMaxLength(255);
        txtDescription->SetScrollBars(ssVertical);
        txtDescription->SetHint(
            "This is the description for the current image.  Text that you enter here is displayed when hovering the "
            "mouse over the image and can be used to locate files with 'Find'");
        txtDescription->SetTabOrder(1);
        // Any edit raises the hidden chkdescrchanged flag, which decides in btnokClick whether the
        // description is written at all.
        txtDescription->OnChange = [this](TObject* Sender) { txtDescriptionChange(Sender); };

        grpAttributes = b.Group(this, "grpAttributes", "Attributes", 12, 381, 336, 72);
        auto box = [&](const char* Name, const char* Caption, Integer Left, Integer Top) {
            auto* c = b.Add(new TCheckBox(this), grpAttributes, Name, Left, Top, 150, 17);
            c->SetCaption(Caption);
            return c;
        };
        chkReadOnly = box("chkReadOnly", "&Read Only", 12, 20);
        chkArchive = box("chkArchive", "&Archive", 172, 20);
        chkSystem = box("chkSystem", "&System", 12, 44);
        chkHidden = box("chkHidden", "&Hidden", 172, 44);
        grpAttributes->SetTabOrder(2);

        auto button = [&](const char* Name, const char* Caption, Integer Left) {
            auto* c = b.Add(new TBitBtn(this), this, Name, Left, 466, 80, 26);
            c->SetCaption(Caption);
            return c;
        };
        btnok = button("btnok", "OK", 96);
        btnok->SetDefault(true);
        // btnok both closes the dialog with mrOk and, through btnokClick, writes the attributes
        // and the description.
        btnok->SetModalResult(mrOk);
        btnok->OnClick = [this](TObject* Sender) { btnokClick(Sender); };
        BitBtn2 = button("BitBtn2", "Cancel", 184);
        BitBtn2->SetCancel(true);
        BitBtn2->SetModalResult(mrCancel);
        BitBtn3 = button("BitBtn3", "Help", 272);
        BitBtn3->OnClick = [this](TObject* Sender) { BitBtn3Click(Sender); };

        // An invisible check box serving as the description-changed flag: txtDescriptionChange
        // sets it and FormShow clears it.
        chkdescrchanged = b.Add(new TCheckBox(this), this, "chkdescrchanged", 8, 470, 16, 17);
        chkdescrchanged->SetVisible(false);
    });
}

bool TdlgFileInfo::ShowsSelection() const {
    // An empty name in ShowFileRecord marks the selection mode; any non-empty name means one file.
    return ShowFileRecord->Get_Name().empty();
}

void TdlgFileInfo::AddInfoLine(const std::string& Caption, const std::string& Value) {
    // Empty values are dropped, so e.g. a selection with no unavailable files adds no such line.
    if (!Value.empty()) memfileinfo->GetLines()->Add(Caption + ":  " + Value);
}

void TdlgFileInfo::FormShow(TObject* Sender) {
    // For one file only the attribute boxes are filled here, the opener having supplied the rest;
    // for a selection every fact is gathered now.
    if (!ShowsSelection()) {
        TFileRecord rec;
        ShowFileRecord->GetRecord(rec);
        GetFileAttributeInformation(rec);
    } else {
        GetMultipleFileInformation();
    }
    // FocusDescription, set by an earlier OK that changed the description, starts the user in the
    // description again.
    if (FocusDescription)
        SetActiveControl(txtDescription);
    else
        SetActiveControl(btnok);
    // Cleared after the opener has filled the description, so that text set before showing does
    // not count as an edit.
    chkdescrchanged->SetChecked(false);
    // The keywords group is always hidden; the description group takes its place, and the
    // attributes group, the frame, the buttons and the form move up or shrink to close the gap,
    // with 96-dpi positions scaled by ScreenPixels.
    GroupBox2->SetVisible(false);
    GroupBox1->SetTop(GroupBox2->GetTop());
    grpAttributes->SetTop(ScreenPixels(267));
    Bevel1->SetHeight(ScreenPixels(345));
    for (TBitBtn* button : {btnok, BitBtn2, BitBtn3}) button->SetTop(ScreenPixels(358));
    SetHeight(ScreenPixels(414));
    // Reset so that the focus choice applies to one showing only.
    FocusDescription = false;
}

void TdlgFileInfo::DisableAttributes() {
    // Disables the group as well as each box; SetFileAttributeInformation treats a disabled group
    // as nothing to write.
    grpAttributes->SetEnabled(false);
    for (TCheckBox* box : {chkReadOnly, chkArchive, chkSystem, chkHidden}) box->SetEnabled(false);
}

void TdlgFileInfo::GetFileAttributeInformation(const TFileRecord& FileRecord) {
    bool readOnly = false, hidden = false, system = false, archive = false;
    // StorageMethod 1 is a file held in the database, which has no attributes on disk to show; a
    // failed read disables the boxes too.
    if (FileRecord.StorageMethod == 1 ||
        !GetFileAttributeFlags(FileRecord.FullName, readOnly, hidden, system, archive)) {
        DisableAttributes();
        return;
    }
    chkReadOnly->SetChecked(readOnly);
    chkArchive->SetChecked(archive);
    chkSystem->SetChecked(system);
    chkHidden->SetChecked(hidden);
    // Only the write permission can be changed here.
    for (TCheckBox* box : {chkArchive, chkSystem, chkHidden}) box->SetEnabled(false);
}

void TdlgFileInfo::GetMultipleFileInformation() {
    const TFileOpsWindow& w = FileOpsWindow();
    // The hourglass cursor lasts for the whole function, for as long as this object lives.
    TScreenCursor wait(crHourGlass);
    bool progress = false;
    try {
        ResetAllStates();
        // SelectedCount() also has the main window prepare the selected list that SelectedRecord
        // reads by index.
        const Integer n = SelectedCount();
        lblfile->SetCaption(IntToStr(n) + " Selected Files");
        std::set<std::string> folders;
        Int64 total = 0;
        std::string unavailable;
        TSeen readOnly, hidden, system, archive;
        bool cancelled = false;
        // Stops early once the progress reports a cancel; an entry whose record cannot be read
        // adds no folder, size or attribute, yet still advances the progress.
        for (Integer i = 0; i < n && !cancelled; ++i) {
            TFileRecord rec;
            if (SelectedRecord(i, rec)) {
                folders.insert(rec.Path);
                // Missing files add nothing, and a negative size answer counts as 0.
                if (FileExists(rec.FullName)) total += std::max<Int64>(GetFileSizeByName(rec.FullName), 0);
                bool r = false, h = false, s = false, a = false;
                if (GetFileAttributeFlags(rec.FullName, r, h, s, a)) {
                    readOnly.Add(r);
                    hidden.Add(h);
                    system.Add(s);
                    archive.Add(a);
                } else {
                    // Files whose attributes cannot be read are named in a comma list, e.g.
                    // "a.jpg, b.png", and leave the boxes' tallies untouched.
                    unavailable += (unavailable.empty() ? "" : ", ") + rec.Name;
                }
            }
            // The progress appears only above kQuietSelection files (101 or more) and only when
            // the main window installed it; progress notes that it must be hidden afterwards.
            if (n > kQuietSelection && w.CancellableProgress) {
                progress = true;
                cancelled = !w.CancellableProgress(true, i + 1, n, "Calculating File Information",
                                                   "Processing File " + IntToStr(i + 1) + " of " + IntToStr(n));
            }
        }
        // A cancelled run leaves the boxes and the memo as they were, without partial totals.
        if (!cancelled) {
            if (n > 0) {
                const std::pair<TCheckBox*, const TSeen*> boxes[] = {
                    {chkReadOnly, &readOnly}, {chkArchive, &archive}, {chkSystem, &system}, {chkHidden, &hidden}};
                for (const auto& [box, seen] : boxes) {
                    // AllowGrayed lets a mixed selection show the third state, which Applied later
                    // reads as leave alone.
                    box->SetAllowGrayed(true);
                    box->SetState(seen->State());
                }
                // As for one file, only read-only stays changeable.
                for (TCheckBox* box : {chkArchive, chkSystem, chkHidden}) box->SetEnabled(false);
            } else {
                // With no files selected there is nothing to write, so the boxes are disabled.
                DisableAttributes();
            }
            AddInfoLine("Total File Size", FileSizeToStr(total, 1) + " (" + FileSizeToStr(total, 4) + ")");
            // One distinct path names the folder; otherwise the count is shown, so a selection
            // with no readable records gives "These files are in 0 directories".
            if (folders.size() == 1)
                AddInfoLine("Directory", "All files in " + *folders.begin());
            else
                AddInfoLine("Directories", "These files are in " + IntToStr(Integer(folders.size())) + " directories");
            AddInfoLine("Unavailable Files", unavailable);
        }
    } catch (...) {}
    // Outside the try, so the progress is hidden after a cancel or an exception as well; the empty
    // catch above ends the gathering silently, keeping whatever was filled so far.
    if (progress) w.CancellableProgress(false, 0, 0, "", "");
}

bool TdlgFileInfo::SetFileAttributeInformation(const TFileRecord& FileRecord) {
    // A disabled group (database file, unreadable attributes, empty selection) writes nothing and
    // counts as success.
    if (!grpAttributes->GetEnabled()) return true;
    const Integer attr = FileGetAttr(FileRecord.FullName);
    // A negative attribute word means the file could not be read; FileReadError supplies the cause
    // for the message.
    bool ok = attr >= 0;
    int cause = ok ? 0 : FileReadError(FileRecord.FullName);
    if (ok) {
        Integer wanted = Applied(attr, chkReadOnly, faReadOnly);
        wanted = Applied(wanted, chkArchive, faArchive);
        wanted = Applied(wanted, chkSystem, faSysFile);
        wanted = Applied(wanted, chkHidden, faHidden);
        // Cleared before the write, so that a failure without its own OS error gives cause 0 and
        // the message leaves out the reason.
        SetLastOSError(0);
        // The file is only touched when some non-grayed box differs from its current bits.
        if (wanted != attr) ok = FileSetAttr(FileRecord.FullName, wanted) == 0;
        if (!ok) cause = GetLastOSError();
    }
    if (ok) return true;
    // With mbAll and AllAnswer mrOk, choosing All makes later failures answer OK without asking
    // until the states are reset; only Cancel returns false and stops the batch.
    return AskWithAll("An error was encountered altering the attributes for the file, " + FileRecord.FullName + "!" +
                          (cause ? "  " + SysErrorMessage(cause) + "." : std::string()),
                      mtWarning, {mbOK, mbCancel, mbAll}, mrOk) != mrCancel;
}

void TdlgFileInfo::btnokClick(TObject* Sender) {
    // Clears All answers left from earlier runs, so this OK asks afresh on its first failure.
    ResetAllStates();
    TFileRecord rec;
    if (!ShowsSelection()) {
        ShowFileRecord->GetRecord(rec);
        // For one file the answer is not needed: there is no further file to stop at.
        SetFileAttributeInformation(rec);
    } else {
        // Each readable selected record is written in turn; a Cancel answer skips the remaining
        // files, but the description step below still runs.
        for (Integer i = 0, n = SelectedCount(); i < n; ++i)
            if (SelectedRecord(i, rec) && !SetFileAttributeInformation(rec)) break;
    }
    // Without an edit the description is left untouched.
    if (!chkdescrchanged->GetChecked()) return;
    // The next showing will focus the description, as the user just changed it.
    FocusDescription = true;
    if (!ShowsSelection()) {
        dmTempDB->SetDescriptionFromControl(ShowFileRecord->GetFullName(), txtDescription);
    } else if (FileOpsWindow().AssignDescriptionToSelection) {
        FileOpsWindow().AssignDescriptionToSelection(txtDescription);
    }
}

void TdlgFileInfo::BitBtn3Click(TObject* Sender) {
    Application->HelpContext(115);
}

void TdlgFileInfo::txtDescriptionChange(TObject* Sender) {
    chkdescrchanged->SetChecked(true);
}

void TdlgFileInfo::MemoChange(TObject* Sender) {
    chkdescrchanged->SetChecked(true);
}
