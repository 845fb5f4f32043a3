// The main window's file information: the dialog on the current file or the selection, and its
// information text.

#include "app/description_rules.h"
#include "app/file_grid_presenter.h"
#include "app/main_window.h"
#include "catalogue/file_list.h"
#include "catalogue/file_record_comp.h"
#include "catalogue/img_functions.h"
#include "catalogue/temp_db.h"
#include "components/mm_display.h"
#include "components/shell_tree.h"
#include "dialogs/file_info.h"
#include "dialogs/open_directory.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

// With the folder tree current, the command shows that folder's properties instead. Otherwise it
// does nothing without a current file.
void TfrmMain::actFileInfoExecute(TObject*) {
    if (FolderTreeIsCurrent()) {
        dlgOpenDirectory->PerformDirectoryProperties(DirTree);
        return;
    }
    if (CurrentFile.FullName.empty()) return;
    // The selection count chooses the dialog's mode. More than one selected file, outside full
    // screen, shows the dialog without a single record; for example, 3 selected files in full
    // screen still show the current file's facts.
    const Integer selected = GridControl->PrepareSelectedList();
    BeginDialogDisplay(false, false, false);
    try {
        ShowFileInformation(CurrentFile, imgimageio, MMPanel, RTFPanel, ShowWeb, selected > 1 && !FullScreen);
    } catch (...) {
        EndDialogDisplay(true, false, false, false, false);
        throw;
    }
    EndDialogDisplay(true, false, false, false, false);
    // The description is read again afterwards, because the dialog may have changed it.
    GetFileDescription();
}

void TfrmMain::ShowFileInformation(TFileRecord& Rec, TImagoIO* IO, TMMDisplay* Media, TRichEdit* RichText,
                                   TShowHTML* Web, bool SeveralFiles) {
    // The dialog is created with no owner, so it is freed by hand on both the normal and the
    // exception path.
    auto* dialog = new TdlgFileInfo(nullptr);
    try {
        if (SeveralFiles) {
            dialog->ShowFileRecord->Clear();
        } else {
            dialog->ShowFileRecord->SetRecord(Rec);
            BuildFileInfoText(dialog, Rec, IO, Media, RichText);
        }
        dialog->ShowModal();
        // The edited record is copied back only for a single file. With several files the dialog
        // showed a cleared record, and Rec is left untouched.
        if (!SeveralFiles) dialog->ShowFileRecord->GetRecord(Rec);
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
}

void TfrmMain::BuildFileInfoText(TdlgFileInfo* Dialog, const TFileRecord& Rec, TImagoIO* IO, TMMDisplay* Media,
                                 TRichEdit* RichText) {
    TFileInfoFacts facts;
    facts.Size = FileSize(Rec.FullName);
    TDateTime date = 0;
    // FileAge fills date only when it succeeds. Otherwise facts.Date keeps its default.
    if (FileAge(Rec.FullName, date)) facts.Date = date;
    facts.Folder = Rec.Path;
    if (FileGridPresenter) facts.WindowsType = FileGridPresenter->GetWindowsTypeString(Rec.FullName);
    facts.Kind = Rec.FileType;
    // Type-specific facts are gathered only when the matching source was passed: image properties
    // from the IO, line and character counts from the rich text, and size and length from the
    // media display.
    if (Rec.FileType == lmImage && IO) {
        TImageProperties props;
        ImgFunc->GetIOImageProperties(IO, props);
        facts.ImageType = props.FileTypeText;
        facts.Width = props.Width;
        facts.Height = props.Height;
        facts.Colours = props.ColoursText;
        facts.BitsPerPixel = props.BitDepth;
    } else if (Rec.FileType == lmText && RichText) {
        facts.Lines = RichText->GetLineCount();
        facts.Characters = Integer(Utf8Length(RichText->GetText()));
    } else if ((Rec.FileType == lmSound || Rec.FileType == lmVideo) && Media) {
        TMultiMediaProperties props;
        Media->GetProperties(props);
        facts.MediaWidth = props.Width;
        facts.MediaHeight = props.Height;
        facts.Length = props.Length;
    }
    Dialog->memfileinfo->Clear();
    for (const std::string& line : FileInfoLines(facts)) Dialog->memfileinfo->GetLines()->Add(line);
    Dialog->lblfile->SetCaption(Rec.Name);
    dmTempDB->LoadDescriptionToMemo(Rec.FullName, Dialog->txtDescription);
    // The change flag is cleared after the description is loaded, so loading it does not count as
    // an edit.
    Dialog->chkdescrchanged->SetChecked(false);
}
