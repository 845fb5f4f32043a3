#pragma once
// What the image dialogs (rotate and flip, resize, attributes, merge) and the colour list ask of
// the main window: its image view and processing component, the changed state, the progress,
// the settings they read and write, and the colours of the colour codes. The program installs
// the main window's answers; tests install their own. An empty member answers null, false or 0
// and does nothing.

#include <functional>
#include <string>

#include "framework/graphics.h"

class TImagoIO;
class TImagoProc;
class TImagoView;
class TSaveImagoDialog;

struct TImageDialogsWindow {
    // The shown image's view and the processing component attached to it.
    std::function<TImagoView*()> MainView;
    std::function<TImagoProc*()> MainProc;
    std::function<void(bool Changed)> SetFileChanged;
    std::function<void(bool Visible, Integer Position)> ShowStatusBarProgress;
    // "ShowPreview" (the rotate dialog's box writes it back) and "BackgroundColour".
    std::function<bool()> ShowPreview;
    std::function<void(bool)> SetShowPreview;
    std::function<TColor()> BackgroundColour;
    // The colour of a colour code (1 to 13).
    std::function<TColor(Byte Code)> ColourOfCode;
    // Warning Number (as the window numbers them) on a later idle turn, unless switched off.
    std::function<void(Integer Number)> ShowWarningLater;
    // Loads a picture file into IO through the image-utility component; false when it failed.
    std::function<bool(TImagoIO* IO, const std::string& FileName)> LoadImage;
    // The main window's save-dialog defaults: Title ("" for the usual one), the filter of the
    // writable types, DefaultName with its type chosen.
    std::function<void(TSaveImagoDialog* Dialog, const std::string& Title, const std::string& DefaultName)>
        SaveDialogDefaults;
    // Bitmap becomes the permanent thumbnail of the file FullName.
    std::function<void(TBitmap* Bitmap, const std::string& FullName)> StorePermanentThumbnail;
};

TImageDialogsWindow& ImageDialogsWindow();
