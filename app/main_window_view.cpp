// The main window's viewer: the image view with its I/O and processing components and the
// rich-text view, showing the current file in them (an image at its default zoom or fitted, a
// text file in the text view, the other kinds named in caption and label), the caption and the
// file label, unloading and the screen's depth.

#include <utility>

#include "app/file_error_rules.h"
#include "app/main_window.h"
#include "app/viewer_rules.h"
#include "catalogue/file_list.h"
#include "catalogue/img_functions.h"
#include "catalogue/thumb_grid.h"
#include "components/mm_display.h"
#include "components/show_html.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/image_list.h"
#include "framework/math_utils.h"
#include "framework/menus.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/timer.h"
#include "framework/window_backend.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/formats/gif_animation.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

// ---------------------------------------------------------------------------------------------
// The components

namespace {

TAction* NewAction(TComponent* Owner, const char* Name, const char* Caption, TNotifyEvent OnExecute,
                   TShortCut ShortCut = 0) {
    auto* action = new TAction(Owner);
    action->SetName(Name);
    action->SetCaption(Caption);
    action->SetShortCut(ShortCut);
    action->OnExecute = std::move(OnExecute);
    return action;
}

TPopupMenu* NewPopup(TComponent* Owner, const char* Name) {
    auto* menu = new TPopupMenu(Owner);
    menu->SetName(Name);
    return menu;
}

TMenuItem* NewItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const char* Caption) {
    auto* item = new TMenuItem(Owner);
    item->SetName(Name);
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
}

}  // namespace

void TfrmMain::BuildViewer() {
    imgimage = new TImagoView(this);
    imgimage->SetName("imgimage");
    imgimage->SetParent(this);
    imgimage->SetAlign(alClient);
    imgimage->SetBorderStyle(bsNone);
    imgimage->SetScrollBars(ssBoth);
    imgimage->SetDoubleBuffer(true);
    imgimage->SetSelectionColor1(clRed);
    imgimage->SetSelectionColor2(clWhite);
    imgimage->SetSelectionBase(iesbBitmap);
    ImageViewBackground = imgimage->GetBackground();
    imgimage->OnViewChange = [this](TObject*, Integer) {
        lblzoom->SetCaption(ZoomLabelText(imgimage->GetZoom()));
    };
    imgimage->OnDblClick = [this](TObject* Sender) { ImageDblClick(Sender); };
    imgimage->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        imgimageMouseDown(S, B, Sh, X, Y);
    };
    imgimage->OnMouseMove = [this](TObject* S, TShiftState Sh, Integer X, Integer Y) { imgimageMouseMove(S, Sh, X, Y); };
    lblLoadFailure = new TLabel(this);
    lblLoadFailure->SetName("lblLoadFailure");
    lblLoadFailure->SetVisible(false);
    lblLoadFailure->SetParent(imgimage);
    lblLoadFailure->SetAutoSize(false);
    lblLoadFailure->SetAlign(alClient);
    lblLoadFailure->SetAlignment(taCenter);
    lblLoadFailure->SetLayout(tlCenter);
    lblLoadFailure->SetWordWrap(true);
    lblLoadFailure->SetTransparent(true);
    lblLoadFailure->SetCaption("");
    lblLoadFailure->OnDblClick = [this](TObject* Sender) { ImageDblClick(Sender); };

    imgimageio = new TImagoIO(this);
    imgimageio->SetName("imgimageio");
    imgimageio->SetAttachedImago(imgimage);
    // The decoders report every row; messages are handled once for each new percentage (and for
    // a cancel), which keeps the window as responsive without a message turn per row.
    imgimageio->OnProgress = [this](TObject* Sender, Integer Percent) {
        if (Percent == FLoadPercent && !State.LoadCancelRequested) return;
        FLoadPercent = Percent;
        ImgImageProgress(Sender, Percent);
    };

    imgimageproc = new TImagoProc(this);
    imgimageproc->SetName("imgimageproc");
    imgimageproc->SetAttachedImago(imgimage);

    RTFShowPanel = new TPanel(this);
    RTFShowPanel->SetName("RTFShowPanel");
    RTFShowPanel->SetCaption("");
    RTFShowPanel->SetBevelOuter(bvNone);
    RTFShowPanel->SetParent(this);
    RTFShowPanel->SetAlign(alClient);
    RTFShowPanel->SetVisible(false);
    RTFShowPanel->OnDblClick = [this](TObject* Sender) { ImageDblClick(Sender); };
    RTFPanel = new TRichEdit(this);
    RTFPanel->SetName("RTFPanel");
    RTFPanel->SetParent(RTFShowPanel);
    RTFPanel->SetAlign(alClient);
    // A double click in the text selects the word there, and nothing more.
    RTFPanel->OnMouseMove = [this](TObject* S, TShiftState Sh, Integer X, Integer Y) { imgimageMouseMove(S, Sh, X, Y); };

    ShowWeb = new TShowHTML(this);
    ShowWeb->SetName("ShowWeb");
    ShowWeb->SetParent(this);
    ShowWeb->SetAlign(alClient);
    ShowWeb->SetVisible(false);
    ShowWeb->OnMouseMove = [this](TObject* S, TShiftState Sh, Integer X, Integer Y) { imgimageMouseMove(S, Sh, X, Y); };

    auto exec = [this](void (TfrmMain::*Handler)(TObject*)) {
        return [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
    };
    actFullScreen = NewAction(this, "actFullScreen", "Display Full Screen", exec(&TfrmMain::actFullScreenExecute));
    actZoom = NewAction(this, "actZoom", "Zoom", [](TObject*) {});
    actShrinkToFit = NewAction(this, "actShrinkToFit", "Shrink All to Window", exec(&TfrmMain::actShrinkToFitExecute));
    actStretchToFit =
        NewAction(this, "actStretchToFit", "Stretch All to Window", exec(&TfrmMain::actStretchToFitExecute));
    actWrapText = NewAction(this, "actWrapText", "Wrap Text", exec(&TfrmMain::actWrapTextExecute));
    actWrapText->SetChecked(true);
    const auto mode = exec(&TfrmMain::actImageDraggerExecute);
    actImageDragger = NewAction(this, "actImageDragger", "Default", mode);
    actZoomSelect = NewAction(this, "actZoomSelect", "Zoom Selection", mode);
    actSelectRect = NewAction(this, "actSelectRect", "Rectange Selection", mode);
    actSelectPolygon = NewAction(this, "actSelectPolygon", "Polygon Selection", mode);
    actSelectOval = NewAction(this, "actSelectOval", "Elliptical Selection", mode);
    actMagicSelect = NewAction(this, "actMagicSelect", "Select Colour", mode);
    actImageDragger->SetChecked(true);
    actShowSelection = NewAction(this, "actShowSelection", "Show Selection", exec(&TfrmMain::actShowSelectionExecute),
                                 TextToShortCut("Ctrl+Alt+S"));
    popWindow = NewPopup(this, "popWindow");
    popWindow->OnPopup = [this](TObject* Sender) { popWindowPopup(Sender); };
    pukZoom = NewItem(this, popWindow->GetItems(), "pukZoom", "Zoom");
    imgimage->SetPopupMenu(popWindow);
    popStretch = NewPopup(this, "popStretch");
    popStretch->OnPopup = [this](TObject* Sender) { popStretchPopup(Sender); };
    puzoom = NewItem(this, popStretch->GetItems(), "puzoom", "Zoom");
    NewItem(this, popStretch->GetItems(), "pukStretch", "")->SetAction(actStretchToFit);
    NewItem(this, popStretch->GetItems(), "pukShrink", "")->SetAction(actShrinkToFit);
    auto zoomMenu = [this](const char* Name, const char* FitName, TAction* Fit) {
        TPopupMenu* menu = NewPopup(this, Name);
        TMenuItem* hundred = NewItem(this, menu->GetItems(), (std::string(Name) + "100").c_str(), "Zoom to 100%");
        hundred->SetTag(100);
        hundred->OnClick = [this](TObject* Sender) { mkZoomClick(Sender); };
        NewItem(this, menu->GetItems(), FitName, "")->SetAction(Fit);
        return menu;
    };
    popZoomIn = zoomMenu("popZoomIn", "pukZoomInFit", actStretchToFit);
    popZoomOut = zoomMenu("popZoomOut", "pukZoomOutFit", actShrinkToFit);
    imgZoomStatus->OnMouseDown = lblzoom->OnMouseDown = [this](TObject* Sender, TMouseButton, TShiftState, Integer X,
                                                               Integer Y) {
        if (!imgZoomStatus->GetVisible()) return;
        const TPoint p = static_cast<TControl*>(Sender)->ClientToScreen(TPoint(X, Y));
        popStretch->Popup(p.X, p.Y);
    };

    OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    OnKeyUp = [this](TObject* Sender, Word& Key, TShiftState Shift) { FormKeyUp(Sender, Key, Shift); };
    OnKeyPress = [this](TObject* Sender, Char& Key) { FormKeyPress(Sender, Key); };
    OnMouseWheel = [this](TObject* Sender, TShiftState Shift, Integer Delta, TPoint Pos, bool& Handled) {
        FormMouseWheel(Sender, Shift, Delta, Pos, Handled);
    };
    setzoomproperties();
}

// ---------------------------------------------------------------------------------------------
// Showing a file

Integer TfrmMain::DisplayMode() {
    if (MMPanel && MMPanel->GetVisible()) return 2;
    if (RTFShowPanel->GetVisible()) return 3;
    if (imgMultiView && imgMultiView->GetVisible()) return 1;
    if (ShowWeb->GetVisible()) return 4;
    return 0;
}

void TfrmMain::ShowPanel(TControl* Control) {
    // One content control at a time; a running multishow keeps its view, and media stop playing
    // when their panel goes. (A control hidden with the keyboard passes it on: the window's own
    // move, which leaves the keyboard with the viewer.)
    const bool moving = std::exchange(FMovingKeyboard, true);
    try {
        if (MMPanel && Control != MMPanel && MMPanel->GetVisible()) MMPanel->CloseMedia();
        for (TControl* c : std::initializer_list<TControl*>{imgimage, RTFShowPanel, imgMultiView, ShowWeb, MMPanel})
            if (c && c != Control && !(c == imgMultiView && MultishowActive())) c->SetVisible(false);
        Control->SetAlign(alClient);
        Control->SetVisible(true);
        Control->BringToFront();
    } catch (...) {
        FMovingKeyboard = moving;
        throw;
    }
    FMovingKeyboard = moving;
    // The keyboard in the viewer stays there whatever it shows next (app/key_rules.h: the viewer
    // is one place).
    FollowViewerWithKeyboard(Control);
}

bool TfrmMain::ShowFile(bool Display) {
    if (!imgimage->GetVisible()) ShowPanel(imgimage);
    doselectstatus();
    if (!GridControl->HasItems()) {
        State.LoadPending = State.ReloadPending = false;
        MessageDlg("There are no files to display.", mtInformation, {mbOK}, 0);
        return false;
    }
    if (State.FileLoading) {
        State.LoadCancelRequested = true;
        return false;
    }
    State.ReloadPending = State.LoadPending = false;
    State.FileLoading = true;
    Screen->SetCursor(crHourGlass);
    lblLoadFailure->SetVisible(false);

    [&] {
        try {
            deleteoldfiles();
            if (CurrentFile.FullName.empty()) {
                State.LastLoadFailed = true;
                EndFailedLoad();
                return;
            }
            lblfile->SetCaption("  " + CurrentFile.FullName);
            if (CurrentFile.FullName != FHintedFile) FHintedFile.clear();
            // The caption names the file at once, as the label does, not only once it is shown.
            ShowFileCaption();
            if (!FileExists(CurrentFile.FullName)) {
                const int error = FileReadError(CurrentFile.FullName);
                ShowLoadError(MissingFileText(CurrentFile.FullName, error));
                NoteMissingBookmark(CurrentFile, error);
                State.LastLoadFailed = true;
                EndFailedLoad();
                return;
            }
        } catch (...) {
            ShowLoadError("Unexplained loading error");
            State.LastLoadFailed = true;
            EndFailedLoad();
            return;
        }
        try {
            FFileSize = FileSize(CurrentFile.FullName);
            // A file of no kind the viewer shows is told so, on a free turn: a dialog now would
            // cancel this load.
            if (CurrentFile.FileType == lmOther && Settings.WarningVisible[16]) showwarning(16, true, true, 0);
            State.LastLoadFailed = false;
            CurrentZoom = DefaultZoomCode(CurrentFile.FileType, Settings.ImageStretch, Settings.ImageShrink,
                                          Settings.VideoStretch, Settings.VideoShrink);
            UpdateToolbarDisplay();
            UpdateButtonDisplay();
            if (!Display) {
                UpdateFileCaption();
                return;
            }
            if (MultishowActive()) {
                LoadMultiShow();
                return;
            }
            switch (CurrentFile.FileType) {
            case lmImage: LoadImageFile(); break;
            case lmText: LoadTextFile(); break;
            case lmSound: LoadMediaFile(false); break;
            case lmVideo: LoadMediaFile(true); break;
            case lmOffice: LoadWebFile(); break;
            default: break;
            }
            if (CurrentFile.FileType != lmVideo) updatedisplaysize();
            UpdateFileCaption();
        } catch (...) {
            ShowLoadError("Error encountered loading file, " + CurrentFile.FullName);
            State.LastLoadFailed = true;
        }
    }();
    FileLoadingCompleted();
    UpdateButtonDisplay();
    return !State.LastLoadFailed;
}

bool TfrmMain::LoadImageFile() {
    const std::string& name = CurrentFile.FullName;
    const bool isGIF = UpperCase(ExtractFileExt(name)) == ".GIF";
    GIFFrameIndex = GIFFrameCount = 0;
    // (A GIF shown again, perhaps changed, starts its animation afresh.)
    GIFAnimation.reset();
    if (isGIF) imgimageio->GetParams()->GIFImageIndex = 0;
    imgimage->SetAutoStretch(Settings.ImageStretch);
    imgimage->SetAutoShrink(Settings.ImageShrink);
    bool loaded = false;
    FLoadPercent = -1;
    FDecodedName.clear();
    const Int64 decodedSize = FileSize(name);
    TDateTime decodedAge = 0;
    const bool dated = FileAge(name, decodedAge);
    // A picture larger than the view shows first from a copy reduced for the screen, its rows as
    // they are decoded, which the view goes on drawing from once the whole picture is in
    // (ShowScreenCopy).
    std::shared_ptr<TBitmap> screenCopy;
    Integer fullWidth = 0, fullHeight = 0;
    TScreenCopyRequest copy;
    if (imgimage->GetAutoShrink() && imgimage->GetVisible()) {
        copy.BoxWidth = imgimage->GetWidth();
        copy.BoxHeight = imgimage->GetHeight();
        copy.OnSize = [this, &name](Integer W, Integer H) { ShowThumbnailPlaceholder(name, W, H); };
        copy.OnCopy = [&](std::shared_ptr<TBitmap> Copy, Integer W, Integer H, Integer Rows) {
            if (Rows >= Copy->GetHeight()) {
                screenCopy = Copy;
                fullWidth = W;
                fullHeight = H;
            }
            ShowScreenCopy(std::move(Copy), W, H, Rows);
        };
    }
    try {
        if (CurrentFile.HasFalseExtension)
            ImgFunc->LoadByDetectedFormat(imgimageio, name);
        else
            // Decoded on a thread of its own where the format allows: the window answers the
            // user meanwhile.
            ImgFunc->LoadIOFromFileOffThread(imgimageio, name, copy);
        loaded = true;
    } catch (...) {
    }
    // The copy stands for the whole picture only: one that did not load leaves none behind.
    if (!loaded) imgimage->SetScreenCopy(nullptr, 0, 0);
    // A load the user cancelled is judged by how far it came (ImgImageProgress); one that the
    // next load follows leaves the screen as it is until that one shows.
    if (!loaded && State.ReloadPending) {
        HoldViewerPicture(true);
        return !State.LastLoadFailed;
    }
    if (!loaded) {
        ShowImageLoadFailure(name);
        State.LastLoadFailed = true;
        return false;
    }
    if (dated && !imgimageio->GetAborting()) {
        FDecodedName = name;
        FDecodedSize = decodedSize;
        FDecodedAge = decodedAge;
    }
    TImageProperties props;
    ImgFunc->GetIOImageProperties(imgimageio, props);
    FImageWidth = props.Width;
    FImageHeight = props.Height;
    FImageBits = props.BitDepth;
    if (isGIF) {
        GIFFrameCount = imgimageio->GIFFrameCount(name);
        // The picture was drawn over the view's background as it stood (GIF loads leave it so);
        // where the settings' colour differs, it is drawn again over that one, so that its
        // transparent parts and a bare screen show the view's background, as the frames after it do.
        const TColor drawnOver = imgimage->GetBackground();
        SetImageBackground(Settings.BackgroundColour);
        if (imgimage->GetBackground() != drawnOver) LoadGIFFrame(GIFFrameIndex);
    }
    actImageDraggerExecute(nullptr);
    if (GIFFrameCount > 1) {
        // Once for each time the user asks for the GIF.
        if (name != FHintedFile) showwarning(25, true, true, 112);
        FHintedFile = name;
        imgimageio->GetParams()->GIFImageIndex = GIFFrameIndex;
        setnextGIFDELAY();
    }
    // The view draws the loaded picture from its copy where the copy holds pixels enough, so
    // what the screen showed stays as it was.
    if (screenCopy) imgimage->SetScreenCopy(screenCopy, fullWidth, fullHeight);
    return true;
}

void TfrmMain::ShowScreenCopy(std::shared_ptr<TBitmap> Copy, Integer FullWidth, Integer FullHeight, Integer Rows) {
    // Rows come over the picture before, which the view lets go once the copy is whole.
    const bool whole = Rows >= Copy->GetHeight();
    imgimage->SetScreenCopy(std::move(Copy), FullWidth, FullHeight, Rows);
    if (whole) imgimage->HoldPicture(false);
}

void TfrmMain::ShowThumbnailPlaceholder(const std::string& FileName, Integer FullWidth, Integer FullHeight) {
    // The thumbnail the grid holds of the file, enlarged, until the screen copy's rows cover it.
    const Integer slot = ThumbGrid ? ThumbGrid->FindInMemoryCache(FileName) : -1;
    if (slot < 0) return;
    auto thumbnail = std::make_shared<TBitmap>();
    if (!ThumbGrid->GetFromMemoryCache(thumbnail.get(), slot) || thumbnail->GetPixelFormat() != pf24bit ||
        !ThumbnailStandsFor(thumbnail->GetWidth(), thumbnail->GetHeight(), FullWidth, FullHeight))
        return;
    imgimage->SetPlaceholder(std::move(thumbnail), FullWidth, FullHeight);
    if (imgimage->HasPlaceholder()) imgimage->HoldPicture(false);
}

void TfrmMain::HoldViewerPicture(bool Hold) {
    // Only a picture on the screen is held: a view coming back shows what it holds.
    imgimage->HoldPicture(Hold && imgimage->GetVisible());
}

bool TfrmMain::LoadTextFile() {
    try {
        ShowPanel(RTFShowPanel);
        FTextSource.clear();
        // A move to another file meanwhile abandons the load as it does an image's.
        if (!LoadTextInto(RTFPanel, CurrentFile.FullName, [this] { return !State.LoadCancelRequested; })) {
            if (State.LoadCancelRequested) State.ReloadPending = true;
            State.LoadCancelRequested = false;
            State.LastLoadFailed = true;
            return false;
        }
        FTextSource = CurrentFile.FullName;
        FTextChars = RTFPanel->GetTextLength();
        FTextLines = RTFPanel->GetLineCount();
        SetUpRTFPanel();
        return true;
    } catch (...) {
        ShowLoadError(CurrentFile.FullName + ":  Load Error!");
        State.LastLoadFailed = true;
        return false;
    }
}

bool TfrmMain::LoadTextInto(TRichEdit* View, const std::string& FileName, const std::function<bool()>& Go) {
    const std::string ext = UpperCase(ExtractFileExt(FileName));
    View->SetPlainText(ext != ".DOC" && ext != ".RTF");
    // The window goes on answering keys, clicks and closes while a worker reads the file.
    Screen->SetCursor(crHourGlass);
    return View->LoadFromFileWhile(FileName, [&Go] {
        Application->HandleMessage();
        return Go() && !Application->GetTerminated();
    });
}

bool TfrmMain::LoadWebFile() {
    ShowPanel(ShowWeb);
    if (ShowWeb->Navigate(CurrentFile.FullName)) return true;
    ShowLoadError(LoadErrorText(FileReadError(CurrentFile.FullName)));
    State.LastLoadFailed = true;
    return false;
}

std::string TfrmMain::LoadFailureText(const std::string& FileName) {
    // A file that opens is looked at for its size: the readers refuse a picture too large.
    if (const int error = FileReadError(FileName)) return LoadErrorText(error);
    TImageProperties props;
    if (ImgFunc->GetImageFileProperties(FileName, props)) return LoadErrorText(0, props.Width, props.Height);
    return LoadErrorText(0);
}

void TfrmMain::ShowLoadError(const std::string& Text) {
    SetStatusLabelText(lblfile, Text.empty() ? "Unable to locate file " + CurrentFile.FullName + "." : Text);
    lblfile->SetHint("");
}

void TfrmMain::ShowImageLoadFailure(const std::string& FileName) {
    // Why the file could not be read at all, or its picture is too large, comes first; else the
    // reader's own reason.
    const std::string failed = "Error encountered whilst loading this file.";
    std::string status = LoadFailureText(FileName);
    std::string why = Trim(status.substr(std::min(status.size(), failed.size())));
    if (why.empty()) {
        why = imgimageio->GetLoadFailure();
        if (!why.empty()) status = failed + "  " + why;
    }
    ShowLoadError(status);
    // Rows read before the data ended stay shown; a refused picture leaves none to show, and a
    // blank view would pass for a blank picture.
    TBitmap* shown = imgimage->GetBitmap();
    if (shown && (shown->GetWidth() > 1 || shown->GetHeight() > 1)) return;
    const LongInt back = ColorToRGB(imgimage->GetBackground());
    const bool dark = GetRValue(back) * 21 + GetGValue(back) * 71 + GetBValue(back) * 7 < 128 * 99;
    lblLoadFailure->GetFont()->SetColor(dark ? clWhite : clBlack);
    lblLoadFailure->SetCaption("This picture could not be read." + (why.empty() ? std::string() : "\n" + why));
    lblLoadFailure->SetVisible(true);
    lblLoadFailure->BringToFront();
}

void TfrmMain::EndFailedLoad() {
    Performbeep(true);
    SetCaption("Lumora");
    FileLoadingCompleted();
}

void TfrmMain::ShowFileCaption() {
    SetCaption("Lumora - " + CurrentFile.Name);
}

void TfrmMain::UpdateFileCaption() {
    ShowFileCaption();
    if (lblssname) lblssname->SetVisible(false);
    if (CurrentFile.FullName.empty()) return;
    if (State.SlideshowActive && Settings.ShowSSName && imgimage->GetHeight() > 30 && lblssname) {
        lblssname->SetCaption(CurrentFile.Name);
        lblssname->SetBounds(imgimage->GetLeft(), imgimage->GetTop() + (FullScreen ? 18 : imgimage->GetHeight() / 50),
                             imgimage->GetWidth(), lblssname->GetHeight());
        lblssname->BringToFront();
        lblssname->SetVisible(GetCanvas()->TextWidth(CurrentFile.Name) <= imgimage->GetWidth());
    }
    if (State.LastLoadFailed) return;
    TFileFacts facts;
    facts.Kind = CurrentFile.FileType;
    facts.FullName = CurrentFile.FullName;
    facts.Size = FFileSize;
    facts.SizeDetailLevel = Settings.FileSizeDetailLevel;
    facts.Width = FImageWidth;
    facts.Height = FImageHeight;
    facts.Bits = FImageBits;
    facts.Chars = FTextChars;
    facts.Lines = FTextLines;
    facts.LengthText = FMediaLengthText;
    facts.MediaWidth = FMediaWidth;
    facts.MediaHeight = FMediaHeight;
    facts.InDatabase = CurrentFile.RefInDB;
    const TFileLabel label = FileLabelFor(facts);
    lblfile->SetCaption(label.Text);
    lblfile->SetHint(label.Hint);
}

void TfrmMain::UnloadDisplayedImage() {
    lblLoadFailure->SetVisible(false);
    // Whatever the view shows next starts with none of this picture's options.
    if (imgimageio) imgimageio->NewPicture();
    if (imgimage->GetVisible()) {
        if (GIFTimer) GIFTimer->SetEnabled(false);
        GIFAnimation.reset();
        imgimage->ClearImage();
        imgimage->SetZoom(100);
    }
    if (MMPanel && MMPanel->GetVisible()) MMPanel->CloseMedia();
    if (imgMultiView && imgMultiView->GetVisible() && !MultishowActive()) imgMultiView->Clear();
}

void TfrmMain::AbortImageLoad() { imgimageio->SetAborting(true); }

void TfrmMain::doinformnomoreimages() {
    const char* word = Mode == 4 ? "bookmark list" : Mode == 1 ? "search" : Mode == 2 ? "database" : "directory";
    MessageDlg(std::string("There are no files remaining in this ") + word + "!  Switching to Normal mode.",
               mtInformation, {mbOK}, 0);
    SetFullScreenMode(0);
}

Integer TfrmMain::ScreenBitsPerPixel() { return lumora_backend::PrimaryScreenDepth(); }
