#include "catalogue/save_over.h"

#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/save_formats.h"
#include "imaging/formats/save_keeps.h"

std::string UnkeptContentQuestion(const std::string& FileName, const std::vector<std::string>& Dropped,
                                  const std::string& Editor) {
    std::string what;
    for (size_t i = 0; i < Dropped.size(); ++i)
        what += (i == 0 ? "" : i + 1 == Dropped.size() ? " and " : ", ") + Dropped[i];
    return "The file, " + FileName + ", holds " + what + ", which " + Editor +
           " cannot keep.  Saving over the file would lose them." + "\n\n" +
           "Do you want to save your changes under another name instead?";
}

std::vector<std::string> UnkeptBySavingOver(const TIOPictureFields& Picture, TBitmap* Bitmap,
                                            const std::string& FileName, bool EveryPicture) {
    if (Picture.FileName.empty() || !FileExists(FileName) || !SameFile(Picture.FileName, FileName)) return {};
    return UnkeptBySave(Picture, Bitmap, {TImgFunctions::SaveTypeOfName(FileName), EveryPicture});
}

std::string OtherNameForSave(const std::string& FileName) {
    std::string ext = SaveExtensionOfType(TImgFunctions::SaveTypeOfName(FileName));
    // A name no writer takes keeps its own.
    if (ext.empty() || SaveFileTypeOfName(FileName) == SaveFileTypeOfName("x" + ext)) ext = ExtractFileExt(FileName);
    return UniqueFileName(ChangeFileExt(FileName, ext));
}

Integer AskBeforeSavingOver(const std::string& FileName, const std::vector<std::string>& Unkept,
                            const std::string& Editor) {
    if (Unkept.empty()) return mrNo;
    const Integer answer =
        MessageDlg(UnkeptContentQuestion(FileName, Unkept, Editor), mtWarning, {mbYes, mbNo, mbCancel}, 0);
    return answer == mrYes || answer == mrNo ? answer : mrCancel;
}

bool ChooseNameToSave(const TSaveNameChoice& Choice) {
    if (!Choice.Execute()) return false;
    for (;;) {
        const std::string name = Choice.Name();
        const Integer answer = AskBeforeSavingOver(name, Choice.Unkept(name), Choice.Editor);
        if (answer == mrNo) return true;
        if (answer != mrYes) return false;
        Choice.Offer(OtherNameForSave(name));
        if (!Choice.Execute()) return false;
    }
}
