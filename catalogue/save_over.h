#pragma once
// Saving a document over the file it was read from: what the save would lose of what that file
// holds, the question asked before it is written over, and the other name it offers. The main
// window's image and text saves, batch conversion and the frame editor ask through it; what a
// picture's file holds and what each writer keeps is imaging/formats/save_keeps.h.

#include <functional>
#include <string>
#include <vector>

#include "framework/types.h"

class TBitmap;
struct TIOPictureFields;

// The question before a file is saved over the file it was read from when the file holds content
// Editor ("the text editor", "the image editor") does not keep (Dropped: "tables", "pictures",
// "transparent areas", "2 more pages" ...): it names the file and what would be lost, and offers
// another name (Yes), writing over it (No) or nothing (Cancel).
std::string UnkeptContentQuestion(const std::string& FileName, const std::vector<std::string>& Dropped,
                                  const std::string& Editor = "the text editor");

// Why no picture can be saved under FileName: no writer writes the kind its name asks for
// ("Pictures cannot be saved as .ico files ..."); empty when a save by the name has a writer (the
// extension's, a registered format's, or for a false extension the kind the file holds).
std::string UnwrittenNameText(const std::string& FileName);

// What a save under FileName of Picture, written as Bitmap, would lose of what the file Picture
// was read from holds, when FileName is that file and it is there; empty otherwise, when the
// save keeps everything, and when no writer writes FileName (the save writes nothing and fails,
// saying why: UnwrittenNameText). EveryPicture: the save writes every picture the file held.
std::vector<std::string> UnkeptBySavingOver(const TIOPictureFields& Picture, TBitmap* Bitmap,
                                            const std::string& FileName, bool EveryPicture = false);

// The name offered instead of FileName: the first free one numbered after it in its folder
// ("scan_2.tif"), with the extension of the kind a save under FileName writes.
std::string OtherNameForSave(const std::string& FileName);

// Before a file is written over: with Unkept empty mrNo at once, else UnkeptContentQuestion asked
// (a warning with Yes, No and Cancel) and its answer, mrCancel for any but Yes and No.
Integer AskBeforeSavingOver(const std::string& FileName, const std::vector<std::string>& Unkept,
                            const std::string& Editor);
// Whether Answer, AskBeforeSavingOver's for Unkept, agreed to writing over the file: it asked and
// was answered No. The overwrite protocol then asks nothing more of that file (the Agreed of
// TdlgOpenDirectory::CheckConfirmOverwrite), so the one question asked is the one naming what goes.
bool AgreedToSaveOver(Integer Answer, const std::vector<std::string>& Unkept);

// A save dialog run until it gives a name to write: a name whose save would lose what that file
// holds is asked about first (AskBeforeSavingOver), Yes running the dialog again on
// OtherNameForSave, No taking the name (and setting Agreed: AgreedToSaveOver).
struct TSaveNameChoice {
    std::function<bool()> Execute;  // runs the dialog: true when a name was chosen
    std::function<std::string()> Name;  // the name chosen
    std::function<void(const std::string& Offered)> Offer;  // puts another name into the dialog
    std::function<std::vector<std::string>(const std::string& Name)> Unkept;
    std::string Editor;
};
// True when a name is to be written (Choice.Name), false when nothing is.
bool ChooseNameToSave(const TSaveNameChoice& Choice, bool* Agreed = nullptr);
