/*
 * Works out what saving a picture over the file it was read from would lose, asks the user about
 * it, and offers another name instead. UnwrittenNameText decides first whether any writer takes a
 * name at all, and UnkeptBySavingOver returns nothing for a name no writer takes, so such a save
 * fails on its own message rather than on this question. ChooseNameToSave runs a save dialog
 * through AskBeforeSavingOver: each Yes offers OtherNameForSave and runs the dialog again, No
 * takes the name, and anything else ends with no name.
 */
#include "catalogue/save_over.h"

#include <algorithm>

#include "catalogue/img_functions.h"
#include "catalogue/lm_types.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "imaging/formats/format_registry.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/save_formats.h"
#include "imaging/formats/save_keeps.h"

std::string UnkeptContentQuestion(const std::string& FileName, const std::vector<std::string>& Dropped,
                                  const std::string& Editor) {
    std::string what;
    // Joins the items as a sentence: {"tables", "pictures", "2 more pages"} gives "tables,
    // pictures and 2 more pages", one item stands alone, and an empty list gives "".
    for (size_t i = 0; i < Dropped.size(); ++i)
        what += (i == 0 ? "" : i + 1 == Dropped.size() ? " and " : ", ") + Dropped[i];
    return "The file, " + FileName + ", holds " + what + ", which " + Editor +
           " cannot keep.  Saving over the file would lose them." + "\n\n" +
           "Do you want to save your changes under another name instead?";
}

std::string UnwrittenNameText(const std::string& FileName) {
    // A non-empty save extension for the kind the name asks for means a writer exists, so there is
    // nothing to say.
    if (!SaveExtensionOfType(TImgFunctions::SaveTypeOfName(FileName)).empty()) return {};
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    // A false extension skips the registry lookup; the size test needs more than the dot, which
    // substr(1) then drops before the lookup.
    if (!TImgFunctions::IsFalseExtension(FileName) && ext.size() > 1) {
        const TImgFileFormatInfo* format = FindFormatByExt(ext.substr(1));
        if (format && format->Writer) return {};
    }
    // The kinds that are written, each by its first extension.
    std::vector<std::string> written;
    // Several extensions can share one type, so each type's first extension is listed once, in the
    // order first met.
    for (const TSaveFormatExt& e : SaveFormatExtensions())
        if (const std::string first = SaveExtensionOfType(e.FileType);
            std::find(written.begin(), written.end(), first) == written.end())
            written.push_back(first);
    std::string kinds;
    for (size_t i = 0; i < written.size(); ++i)
        kinds += (i == 0 ? "" : i + 1 == written.size() ? " or " : ", ") + written[i];
    const std::string advice = "save it under a name ending in " + kinds + " (Save as..).";
    // A name with no extension gets its own sentence, since there is no extension to name.
    if (ext.empty()) return "A picture is saved under a name that ends with the extension of its kind: " + advice;
    return "Pictures cannot be saved as " + ext + " files: " + advice;
}

std::vector<std::string> UnkeptBySavingOver(const TIOPictureFields& Picture, TBitmap* Bitmap,
                                            const std::string& FileName, bool EveryPicture) {
    // Only a save onto the existing file that Picture itself came from can lose anything.
    if (Picture.FileName.empty() || !FileExists(FileName) || !SameFile(Picture.FileName, FileName)) return {};
    // A name no writer takes is not written over: its save fails first, saying why.
    if (!UnwrittenNameText(FileName).empty()) return {};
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
    // Any answer but Yes or No, such as closing the dialog, counts as Cancel.
    return answer == mrYes || answer == mrNo ? answer : mrCancel;
}

bool AgreedToSaveOver(Integer Answer, const std::vector<std::string>& Unkept) {
    // An mrNo that came from an empty Unkept asked nothing, so it is no agreement.
    return Answer == mrNo && !Unkept.empty();
}

bool ChooseNameToSave(const TSaveNameChoice& Choice, bool* Agreed) {
    if (Agreed) *Agreed = false;
    if (!Choice.Execute()) return false;
    // The name is checked again after every Offer, since the user may change the offered name
    // before accepting it.
    for (;;) {
        const std::string name = Choice.Name();
        const std::vector<std::string> unkept = Choice.Unkept(name);
        const Integer answer = AskBeforeSavingOver(name, unkept, Choice.Editor);
        if (answer == mrNo) {
            if (Agreed) *Agreed = AgreedToSaveOver(answer, unkept);
            return true;
        }
        if (answer != mrYes) return false;
        Choice.Offer(OtherNameForSave(name));
        if (!Choice.Execute()) return false;
    }
}
