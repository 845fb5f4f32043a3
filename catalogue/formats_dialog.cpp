/*
 * Runs the formats dialog. It reads the known-format list from an ini file in the program folder,
 * shows the seven shared format records in one set of controls per kind, and writes the controls
 * back into the records when confirmed. The known list feeds the defaults, the mask descriptions
 * and the mask-choosing dialogs. Exchange files save and load the records under their key names,
 * and other handlers register file associations, add a shell link and extend the multimedia
 * extension list. The constructor builds the controls before reading the list, because parsing
 * calls TestMultiMediaSupport, which reads and fills edtMCIFormats.
 */
#include "catalogue/formats_dialog.h"

#include <algorithm>
#include <map>
#include <memory>

#include "catalogue/add_format.h"
#include "catalogue/choose_format.h"
#include "catalogue/file_associations.h"
#include "catalogue/format_records.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/dynlib.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"
#include "framework/list_controls.h"
#include "framework/media_player.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"
#include "platform/shell_file_ops.h"

// The destructor clears this only when it still points at the instance being destroyed.
TdlgFormats* dlgFormats = nullptr;

TFormatServices& FormatServices() {
    // One instance, built on first call, holds the folder, save-error and extension hooks that the
    // rest of this file reaches through FormatServices().
    static TFormatServices services{
        [] { return ProgramFolder(); },
        [] { return ProfileFolder(); },
        // The main window's save error, without its beep.
        [](const std::string& FileName) {
            MessageDlg("An error was encountered saving the file, " + FileName +
                           ", please ensure you have sufficient disk space and write access to this folder!",
                       mtWarning, {mbOK});
        },
        [] { return ProgramFileName(); },
        [] { return std::string(".lm"); },
        [](const std::string&) {},
        true,
        [] { return DecodableMediaExtensions(); },
    };
    return services;
}

namespace {

constexpr const char* kKnownFormatsFile = "fmt.res";
constexpr const char* kFormatsSection = "Formats";
// The list is read as keys Format1 to Format200; a value of END stops reading earlier.
constexpr int kMostFormats = 200;

// The kinds of the known-format list, by ordinal.
constexpr const char* kKindNames[] = {"IMAGE", "TEXT", "SOUND", "VIDEO", "OFFICE"};

// The orders in which the exchange files are written and read.
constexpr TLMFileTypes kSaveOrder[] = {lmImage, lmVideo, lmSound, lmOffice, lmOther, lmCustom, lmText};
// Load order matters when a record fails to parse: the exception ends the loop, so kinds earlier
// in this order keep their new values and later ones keep their old values.
constexpr TLMFileTypes kLoadOrder[] = {lmImage, lmSound, lmText, lmCustom, lmOffice, lmVideo, lmOther};

// Parses one "mask#description#KIND#SUPPORTED" value; false when it is malformed. The support
// of sound and video entries not marked TRUE is asked of Plays.
bool ParseKnownFormat(const std::string& Value, TFileFormat& Entry,
                      const std::function<bool(const std::string&)>& Plays) {
    // At most four items are split off, and anything after a fifth "#" is ignored. "a#b" yields
    // only two items and is rejected. "*.ABC#Some image#image#false" gives mask "*.abc" of kind
    // IMAGE, since the kind is compared in upper case.
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t at = Value.find('#'); items.size() < 4; at = Value.find('#', start)) {
        items.push_back(Value.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (items.size() < 4) return false;
    const std::string kind = UpperCase(items[2]);
    Integer ordinal = -1;
    // The kind's ordinal is its index in kKindNames, so the names must stay in TLMFileTypes order.
    // Custom and other have no name here and cannot appear in the list.
    for (Integer k = 0; k < Integer(std::size(kKindNames)); ++k)
        if (kind == kKindNames[k]) ordinal = k;
    if (ordinal < 0) return false;
    Entry.Extension = LowerCase(items[0]);
    Entry.Description = items[1];
    Entry.Kind = Byte(ordinal);
    // Image and text entries are always supported. Any other kind needs TRUE in its fourth item or
    // a yes from Plays.
    Entry.Supported = ordinal == lmImage || ordinal == lmText || SameText(items[3], "TRUE") || Plays(Entry.Extension);
    return true;
}

}  // namespace

TdlgFormats::TdlgFormats(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] { BuildForm(); });
    OnShow = [this](TObject* S) { FormShow(S); };
    CreateFormatList();
}

TdlgFormats::~TdlgFormats() {
    ClearFormatList();
    if (dlgFormats == this) dlgFormats = nullptr;
}

void TdlgFormats::CreateFormatList() {
    ClearFormatList();
    const std::string fileName = AddTrailingDelimiter(FormatServices().ProgramFolder()) + kKnownFormatsFile;
    if (!FileExists(fileName)) {
        MessageDlg("The supported formats file, " + fileName + ", cannot be located!  Please reinstall Lumora!",
                   mtWarning, {mbOK});
        return;
    }
    TIniFile ini(fileName);
    // A missing key reads as empty and, like a malformed value, prompts the user: No stops
    // reading, while Yes skips that entry and goes on.
    for (int n = 1; n <= kMostFormats; ++n) {
        const std::string value = ini.ReadString(kFormatsSection, "Format" + IntToStr(n), "");
        if (SameText(value, "END")) break;
        TFileFormat entry;
        if (!value.empty() &&
            ParseKnownFormat(value, entry, [this](const std::string& Mask) { return TestMultiMediaSupport(Mask); })) {
            FFormatList.push_back(entry);
            continue;
        }
        if (MessageDlg("An error was encountered reading a file format from your supported format list file, " +
                           fileName + "!  Please reinstall Lumora!  Continue loading formats?",
                       mtWarning, {mbYes, mbNo}) == mrNo)
            break;
    }
}

void TdlgFormats::ClearFormatList() { FFormatList.clear(); }

// Each mask is followed by ";", the same form as a record's Extensions, so the result can be
// stored in a record as it is.
std::string TdlgFormats::GetAllFormats(TLMFileTypes Kind, bool IncludeUnsupported) const {
    std::string masks;
    for (const TFileFormat& entry : FFormatList)
        if (entry.Kind == Kind && (entry.Supported || IncludeUnsupported)) masks += entry.Extension + ";";
    return masks;
}

void TdlgFormats::LoadFormatsToListBox(TLMFileTypes Kind, TCheckListBox* List) const {
    for (const TFileFormat& entry : FFormatList)
        if (entry.Kind == Kind) List->GetItems()->Add(LowerCase(entry.Extension));
}

// False extensions are checked first and override the list. List entries match without regard to
// case and the first match wins. An unmatched mask keeps the default-constructed fields, with only
// Extension set.
void TdlgFormats::expandextension(const std::string& Mask, TFileFormat& Entry) const {
    Entry = TFileFormat{};
    Entry.Extension = LowerCase(Mask);
    if (ExtensionInList(StripMaskPrefix(Mask, true, false), FalseExtensions)) {
        Entry.Description = "Image with False Extension";
        Entry.Kind = lmImage;
        Entry.Supported = true;
        return;
    }
    for (const TFileFormat& entry : FFormatList) {
        if (LowerCase(entry.Extension) == Entry.Extension) {
            Entry.Description = entry.Description;
            Entry.Kind = entry.Kind;
            Entry.Supported = entry.Supported;
            return;
        }
    }
}

void TdlgFormats::GetDefaultSettings() {
    struct TDefaults {
        TLMFileTypes Kind;
        Byte Select;
        Byte DoubleClick;
    };
    // Listed kinds get every known mask, supported or not. A single click shows the file (3) and a
    // double click shows it full-screen (4), except sound, which shows on both; storage is 0.
    static constexpr TDefaults kListed[] = {
        {lmImage, 3, 4}, {lmVideo, 3, 4}, {lmOffice, 3, 4}, {lmSound, 3, 3}, {lmText, 3, 4},
    };
    TFormatRecords& records = FormatRecords();
    for (const TDefaults& row : kListed)
        records[row.Kind] = {GetAllFormats(row.Kind, true), row.Select, row.DoubleClick, "", 0};
    // Custom and other start unsupported (no masks), with double click 1 and storage -1.
    records[lmCustom] = {"", 0, 1, "", -1};
    records[lmOther] = {"", 0, 1, "", -1};
}

void TdlgFormats::GetDefaultSettings_BuildList(bool AskAssociations) {
    GetDefaultSettings();
    // Passing this makes btnAssocImagesClick treat the call as the first run: GetFormatInfo(this)
    // gives the image kind, and the pre-checked masks come from a fixed list rather than from the
    // system.
    if (AskAssociations) btnAssocImagesClick(this);
}

std::string TdlgFormats::DetectMCISupportedFIles() {
    try {
        const std::string fileName = AddTrailingDelimiter(FormatServices().WindowsFolder()) + "win.ini";
        if (!FileExists(fileName)) return {};
        TIniFile ini(fileName);
        TStringList keys;
        ini.ReadSection("MCI Extensions", &keys);
        std::string masks;
        // Each key of the section becomes a mask, so a key "avi" adds "*.avi;".
        for (Integer i = 0; i < keys.GetCount(); ++i) masks += "*." + keys.Get(i) + ";";
        return masks;
    } catch (const Exception&) {
        // A missing file or any failure gives an empty list rather than an error.
        return {};
    }
}

bool TdlgFormats::TestMultiMediaSupport(const std::string& Mask) {
    // A text of "-" marks that detection has not run yet. The first call replaces it with the
    // lower-cased result, and later calls reuse that result even when it is empty.
    if (edtMCIFormats->GetText() == "-") edtMCIFormats->SetText(LowerCase(DetectMCISupportedFIles()));
    // The star is stripped, so "*.avi" is looked up as ".avi".
    return ExtensionInList(StripMaskPrefix(Mask, true, false), edtMCIFormats->GetText());
}

void TdlgFormats::btnsaveClick(TObject*) {
    auto dialog = std::make_unique<TSaveDialog>(nullptr);
    dialog->SetTitle("Please choose a filename");
    dialog->SetFilter("Qorvex Format File|*.fmt");
    dialog->SetDefaultExt("fmt");
    if (!dialog->Execute()) return;
    std::string fileName = dialog->GetFileName();
    // A typed name without any extension gets ".fmt" added here, so the file always carries one.
    if (ExtractFileExt(fileName).empty()) fileName += ".fmt";
    try {
        TIniFile ini(fileName);
        for (TLMFileTypes kind : kSaveOrder)
            ini.WriteString(kFormatsSection, FormatRecordKeyNames[kind], FormatRecordToStr(FormatRecords()[kind]));
        // The values reach the file only at UpdateFile; any exception on the way is reported
        // through the save-error hook.
        ini.UpdateFile();
    } catch (const Exception&) {
        FormatServices().ReportSaveError(fileName);
    }
}

void TdlgFormats::btnloadClick(TObject*) {
    auto dialog = std::make_unique<TOpenDialog>(nullptr);
    dialog->SetTitle("Please Select a Format File");
    dialog->SetFilter("Qorvex Format File|*.fmt|All Files|*.*");
    if (!dialog->Execute()) return;
    const std::string fileName = dialog->GetFileName();
    try {
        TIniFile ini(fileName);
        for (TLMFileTypes kind : kLoadOrder) {
            const std::string text = ini.ReadString(kFormatsSection, FormatRecordKeyNames[kind], "");
            // An empty or missing key leaves that kind's record unchanged.
            if (!text.empty()) StrToFormatRecord(text, FormatRecords()[kind]);
        }
    } catch (const Exception&) {
        MessageDlg("Error encountered loading format entries from the file, " + fileName, mtWarning, {mbOK});
    }
    // This runs whether or not loading failed, so the controls show whichever records were
    // applied.
    RefreshControls();
}

// ---------------------------------------------------------------------------------------------
// The controls

std::vector<std::string> SplitMasks(const std::string& Text) {
    std::vector<std::string> masks;
    size_t start = 0;
    // The loop uses <= so the item after the last ";" is read. Empty and blank items are dropped,
    // so "a; ;b;" gives "a" and "b".
    while (start <= Text.size()) {
        size_t end = Text.find(';', start);
        if (end == std::string::npos) end = Text.size();
        const std::string mask = Trim(Text.substr(start, end - start));
        if (!mask.empty()) masks.push_back(mask);
        start = end + 1;
    }
    return masks;
}

void TdlgFormats::FormShow(TObject*) {
    TabDB->SetTabVisible(false);
    cmbnewext->GetItems()->Clear();
    for (const std::string& mask : SplitMasks(FalseExtensions))
        cmbnewext->GetItems()->Add(LowerCase(StripMaskPrefix(mask, true, false)));
    // Selects the current false extension, or the first item when it is not in the list.
    const Integer current = cmbnewext->GetItems()->IndexOf(LowerCase(FormatServices().GetFalseExtension()));
    cmbnewext->SetItemIndex(current >= 0 ? current : 0);
    LoadSettingsToForm();
}

void TdlgFormats::LoadSettingsToForm() {
    const TFormatRecords& records = FormatRecords();
    for (Integer kind = lmImage; kind <= lmOther; ++kind) {
        const TFormatKindControls& k = FKinds[kind];
        const TFormatRecord& rec = records[kind];
        if (k.Extensions) k.Extensions->SetText(rec.Extensions);
        // Support follows whether the record has masks. chkSupportClick is called directly so the
        // kind's controls are enabled or disabled to match.
        k.Support->SetChecked(!rec.Extensions.empty());
        chkSupportClick(k.Support);
        k.SingleClick->SetItemIndex(rec.SelectAction);
        k.DoubleClick->SetItemIndex(rec.DoubleClickAction);
        k.Editor->SetText(rec.Editor);
        // Storage -1 maps to item 0; BitBtn4Click subtracts the same 1 when writing back.
        k.Database->SetItemIndex(rec.StorageMethod + 1);
    }
}

void TdlgFormats::chkSupportClick(TObject* Sender) {
    for (Integer kind = lmImage; kind <= lmOther; ++kind) {
        const TFormatKindControls& k = FKinds[kind];
        if (k.Support != Sender) continue;
        const bool on = k.Support->GetChecked();
        // A kind may lack some of these controls; null entries are skipped.
        for (TControl* c : std::initializer_list<TControl*>{k.Extensions, k.Select, k.SingleClick, k.DoubleClick,
                                                             k.Editor, k.Browse, k.Database})
            if (c) c->SetEnabled(on);
        // Only the image kind also controls the false-extension picker.
        if (kind == lmImage) {
            lblnewext->SetEnabled(on);
            cmbnewext->SetEnabled(on);
        }
    }
}

void TdlgFormats::BitBtn4Click(TObject*) {
    // The false extension changes only when a combo item is selected.
    if (cmbnewext->GetItemIndex() >= 0) FormatServices().SetFalseExtension(cmbnewext->GetText());
    TFormatRecords& records = FormatRecords();
    for (Integer kind = lmImage; kind <= lmOther; ++kind) {
        const TFormatKindControls& k = FKinds[kind];
        TFormatRecord& rec = records[kind];
        const bool on = k.Support->GetChecked();
        // A kind with no extension edit stores "*.*" when supported, which matches every file.
        if (k.Extensions)
            rec.Extensions = on ? k.Extensions->GetText() : std::string();
        else
            rec.Extensions = on ? "*.*" : "";
        // A number the combo does not list (from an exchange file or the settings of another
        // version) shows no item and is kept as it is.
        auto chosen = [](TComboBox* Combo, Integer Stored, Integer Offset) {
            return Combo->GetItemIndex() >= 0 ? Combo->GetItemIndex() + Offset : Stored;
        };
        rec.SelectAction = Byte(chosen(k.SingleClick, rec.SelectAction, 0));
        rec.DoubleClickAction = Byte(chosen(k.DoubleClick, rec.DoubleClickAction, 0));
        rec.Editor = k.Editor->GetText();
        rec.StorageMethod = ShortInt(chosen(k.Database, rec.StorageMethod, -1));
    }
}

void TdlgFormats::btnDefaultClick(TObject*) {
    // Resets the shared records themselves, not only the form, and then reloads the form from
    // them.
    GetDefaultSettings();
    LoadSettingsToForm();
}

void TdlgFormats::BtnEditor(TObject* Sender) {
    for (Integer kind = lmImage; kind <= lmOther; ++kind) {
        const TFormatKindControls& k = FKinds[kind];
        if (k.Browse != Sender) continue;
        if (DlgOpenExe->Execute()) k.Editor->SetText(DlgOpenExe->GetFileName());
    }
}

TLMFileTypes TdlgFormats::GetFormatInfo(TObject* Sender) const {
    // The dialog itself stands for the image kind, as in the first-run association call.
    if (Sender == this) return lmImage;
    const auto* component = dynamic_cast<const TComponent*>(Sender);
    if (!component) return lmnone;
    const std::string name = LowerCase(component->GetName());
    static constexpr std::pair<const char*, TLMFileTypes> kWords[] = {
        {"image", lmImage}, {"sound", lmSound}, {"video", lmVideo},
        {"text", lmText},   {"office", lmOffice}, {"custom", lmCustom},
    };
    // The first word found in the lower-cased component name decides, in this order, so a name
    // containing "video" gives the video kind. The other kind has no word and gives lmnone.
    for (const auto& [word, kind] : kWords)
        if (name.find(word) != std::string::npos) return kind;
    return lmnone;
}

void TdlgFormats::btnExtImagesClick(TObject* Sender) {
    const TLMFileTypes kind = GetFormatInfo(Sender);
    // Nothing happens for an unknown sender or for a kind without an extension edit.
    if (kind == lmnone || !FKinds[kind].Extensions) return;
    TEdit* edit = FKinds[kind].Extensions;
    std::vector<std::string> inEdit;
    for (const std::string& mask : SplitMasks(edit->GetText())) inEdit.push_back(LowerCase(mask));
    std::vector<std::string> known;
    for (const TFileFormat& entry : FFormatList)
        if (entry.Kind == kind) known.push_back(LowerCase(entry.Extension));
    std::unique_ptr<TdlgChooseFormat> dialog(new TdlgChooseFormat(nullptr, this));
    dialog->SetMasks(known, inEdit);
    // On OK the edit is replaced by the checked masks; cancelling leaves it as it was.
    if (dialog->ShowModal() == mrOk) edit->SetText(dialog->CheckedMasks());
}

void TdlgFormats::btnExtcustomClick(TObject*) {
    std::unique_ptr<TdlgAddFormat> dialog(new TdlgAddFormat(nullptr));
    for (const std::string& mask : SplitMasks(edtExtCustom->GetText())) dialog->lbxformats->GetItems()->Add(mask);
    if (dialog->ShowModal() != mrOk) return;
    std::string masks;
    TStrings* items = dialog->lbxformats->GetItems();
    // The items are rejoined with a ";" after each, the record form.
    for (Integer i = 0; i < items->GetCount(); ++i) masks += items->Get(i) + ";";
    edtExtCustom->SetText(masks);
}

void TdlgFormats::btnAssocImagesClick(TObject* Sender) {
    const bool firstRun = Sender == this;
    const TLMFileTypes kind = GetFormatInfo(Sender);
    if (kind == lmnone || !FKinds[kind].Extensions) return;
    TEdit* edit = FKinds[kind].Extensions;
    // On the first run the masks come from the image record, which GetDefaultSettings_BuildList
    // has just filled with the defaults.
    if (firstRun) edit->SetText(FormatRecords()[lmImage].Extensions);
    if (Trim(edit->GetText()).empty()) return;
    std::vector<std::string> masks = SplitMasks(edit->GetText());
    // Only the image button drops icons and cursors and adds the chosen false extension as a mask
    // with a star.
    if (Sender == btnAssocImages) {
        std::erase_if(masks, [](const std::string& m) { return SameText(m, "*.ico") || SameText(m, "*.cur"); });
        if (!cmbnewext->GetText().empty()) masks.push_back("*" + cmbnewext->GetText());
    }
    std::vector<std::string> checked;
    for (const std::string& mask : masks) {
        std::string previous;
        // On the first run, masks found in the fixed common-image text are pre-checked. Otherwise
        // a mask is pre-checked when IsDefaultViewer reports it.
        const bool on = firstRun ? std::string("*.jpe;*.jpg;*.gif;*.jpeg;*.png;*.tif;*.tiff").find(mask) !=
                                       std::string::npos
                                 : IsDefaultViewer(mask, previous);
        if (on) checked.push_back(mask);
    }
    std::unique_ptr<TdlgChooseFormat> dialog(new TdlgChooseFormat(nullptr, this));
    dialog->chkAssociations->SetChecked(true);
    dialog->SetMasks(masks, checked);
    if (kind == lmImage) dialog->Label2->SetVisible(false);
    if (dialog->ShowModal() != mrOk) return;

    RegisterFileClass(FormatAssociationKey(kind));
    // Extensions of one type share its default: the type is ours when any of them is checked.
    std::map<std::string, bool> typeChecked;
    // This takes two passes. The first ORs the checks of all masks of one type, and the second
    // applies that single value to each mask. So if two masks share a type and either is checked,
    // both are associated.
    for (Integer i = 0; i < dialog->lbxFormats->GetCount(); ++i)
        typeChecked[MimeTypeOfMask(dialog->lbxFormats->GetItems()->Get(i))] |= dialog->lbxFormats->GetChecked(i);
    for (Integer i = 0; i < dialog->lbxFormats->GetCount(); ++i) {
        const std::string mask = dialog->lbxFormats->GetItems()->Get(i);
        SetFileAssociation(mask, kind, typeChecked[MimeTypeOfMask(mask)]);
    }
}

void TdlgFormats::AddBookmarkIcon() { RegisterFileClass(BookmarkAssociationKey(), "*.bkmk"); }

void TdlgFormats::createsendto() {
    if (MessageDlg("Do you want Lumora added to the Scripts menu of your file manager?  If you choose yes then you "
                   "will be able to right-click an image in the file manager and display it by selecting 'Scripts > "
                   "Lumora'.  This will have no effect on your existing image viewers.",
                   mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    try {
        const std::string folder = SendToFolder();
        // Both a missing folder and a failed link are raised as exceptions, so the single warning
        // below reports either.
        if (!DirectoryExists(folder) && !ForceDirectories(folder)) throw Exception("no folder");
        if (!CreateShellLink(FormatServices().ProgramFile(), folder + "Lumora", "")) throw Exception("no link");
    } catch (const Exception&) {
        MessageDlg("Unable to add Lumora to the Scripts menu of your file manager!", mtWarning, {mbOK});
    }
}

void TdlgFormats::btnBuildExtensionsClick(TObject*) {
    if (MessageDlg("This process will ask the installed GStreamer plug-ins which media formats they play and add any "
                   "extensions that are not presently registered.",
                   mtInformation, {mbOK, mbCancel}) != mrOk)
        return;
    std::vector<std::string> playable;
    for (const std::string& ext : FormatServices().MediaExtensions()) playable.push_back(LowerCase(ext));
    Integer count = 0;
    try {
        TIniFile ini(AddTrailingDelimiter(FormatServices().WindowsFolder()) + "win.ini");
        for (const TFileFormat& entry : FFormatList) {
            if (entry.Supported) continue;
            // The star is stripped, leaving the point, before the entry is looked up in the
            // playable list.
            const std::string ext = LowerCase(StripMaskPrefix(entry.Extension, true, false));
            if (std::find(playable.begin(), playable.end(), ext) == playable.end()) continue;
            // Only known entries that were unsupported and are playable are written. Each is keyed
            // by its extension without the point, and all get the same value.
            ini.WriteString("MCI Extensions", ext.substr(1), "MPEGVideo");
            ++count;
        }
        ini.UpdateFile();
    } catch (const Exception&) {
        FormatServices().ReportSaveError(AddTrailingDelimiter(FormatServices().WindowsFolder()) + "win.ini");
        // A write failure is reported and no summary is shown.
        return;
    }
    const std::string result =
        count > 0 ? "Support for " + IntToStr(count) + " was updated!" : "No multimedia formats needed updating!";
    if (MessageDlg(result + "\n\nYou may be able to further expand the supported formats of Lumora by installing "
                            "more GStreamer plug-ins.  Would you like to veiw more information on this now?",
                   mtConfirmation, {mbYes, mbNo}) == mrYes)
        Application->HelpContext(127);
}
