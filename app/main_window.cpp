#include "app/main_window.h"

#include <algorithm>
#include <cerrno>

#include "app/app_paths.h"
#include "app/file_error_rules.h"
#include "app/folder_list_rules.h"
#include "app/help_pages.h"
#include "app/mode_tab_art.h"
#include "app/status_art.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_list.h"
#include "catalogue/list_files.h"
#include "catalogue/move_journal.h"
#include "catalogue/temp_db.h"
#include "catalogue/thumb_grid.h"
#include "components/ext_page_control.h"
#include "components/one_instance.h"
#include "components/shell_tree.h"
#include "components/x_header_panel.h"
#include "dbgrid/db_grid.h"
#include "dialogs/access_password.h"
#include "dialogs/splash.h"
#include "dialogs/warning.h"
#include "framework/atomic_file.h"
#include "framework/clipboard.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/image_list.h"
#include "framework/list_controls.h"
#include "framework/math_utils.h"
#include "framework/registry.h"
#include "framework/resources.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "framework/timer.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/dialogs/install_dialogs.h"
#include "imaging/formats/gif_animation.h"
#include "imaging/formats/lzw_coders.h"
#include "platform/user_folders.h"

TfrmMain* frmMain = nullptr;

namespace {

// Runs one guarded step: a failure shows Message (nothing when it is empty) and start-up goes
// on. Answers whether the step ran through.
template <class F>
bool Guarded(const char* Message, F&& Body) {
    try {
        Body();
        return true;
    } catch (...) {
        if (Message && *Message) ShowMessage(Message);
        return false;
    }
}

void WarningBox(const std::string& Message) { MessageDlg(Message, mtWarning, {mbOK}, 0); }

// The folder a first run starts in.
std::string FirstRunFolder() { return UserHomeFolder(); }

// Fails a step the way a failed Windows call would.
void Require(bool Condition) {
    if (!Condition) throw EInOutError("Unable to create directory");
}

}  // namespace

bool LeftRightToPanVolume(Integer Left, Integer Right, Integer H, Integer& Pan, Integer& Volume) {
    Volume = std::max(Left, Right);
    Pan = Volume != 0 ? static_cast<Integer>(Int64(H) * (Right - Left) / Volume) : 0;
    return Volume != 0;
}

void PanVolumeToLeftRight(Integer Pan, Integer Volume, Integer H, Integer& Left, Integer& Right) {
    if (H == 0) {
        Left = Right = Volume;
    } else if (Pan < 0) {
        Left = Volume;
        Right = static_cast<Integer>(Int64(Volume) * (H + Pan) / H);
    } else {
        Right = Volume;
        Left = static_cast<Integer>(Int64(Volume) * (H - Pan) / H);
    }
}

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmMain");
    SetCaption("Lumora");
    SetKeyPreview(true);
    SetBounds(20, 14, 700, 580);
    ProgramFolder = AppProgramFolder();
    BuildComponents();
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnResize = [this](TObject*) { FitPanelsToWindow(); };
}

TfrmMain::~TfrmMain() {
    Application->OnIdle = nullptr;
    Screen->OnActiveControlChange = nullptr;
    Clipboard()->RemoveChangeListener(this);
    delete TempFileList;
    if (frmMain == this) {
        frmMain = nullptr;
        SetDescriptionStoreFile("");
        // The journal lives in this window's data folder: moves made after it has gone are not
        // recorded into a folder no start will look at.
        SetMoveJournalFolder("");
    }
}

void TfrmMain::BuildComponents() {
    ::BuildComponents(this, [&] {
        BuildStatusBar();

        LeftPanel = new TPanel(this);
        LeftPanel->SetName("LeftPanel");
        LeftPanel->SetCaption("");
        LeftPanel->SetBevelOuter(bvNone);
        LeftPanel->SetParent(this);
        LeftPanel->SetWidth(344);
        LeftPanel->SetAlign(alLeft);

        OneInstance1 = new TOneInstance(this);
        OneInstance1->SetName("OneInstance1");
        OneInstance1->OnInstanceStarted = [this](TObject* Sender, TStringList* Params) {
            OneInstance1InstanceStarted(Sender, Params);
        };

        // The mode tabs stand on the left, each 60 high in a strip 69 across, with their glyph
        // above the caption; the folders page comes up first.
        pgcModes = new TExtPageControl(this);
        pgcModes->SetName("pgcModes");
        pgcModes->SetParent(LeftPanel);
        pgcModes->SetHeight(216);
        pgcModes->SetAlign(alTop);
        StyleModeTabs(pgcModes);
        pgcModes->GetTabHints()->Add("Browse the database");
        pgcModes->GetTabHints()->Add("Browse the files of a bookmark list");
        pgcModes->GetTabHints()->Add("Browse the folders of your drives");
        pgcModes->SetShowHint(true);
        pgcModes->SetInitialPage(2);
        pgcModes->OnChange = [this](TObject* Sender) { pgcModesChange(Sender); };
        auto page = [&](const char* Name, const char* Caption) {
            auto* tab = new TTabSheet(this);
            tab->SetName(Name);
            tab->SetCaption(Caption);
            tab->SetPageControl(pgcModes);
            return tab;
        };
        tabDatabase = page("tabDatabase", "Database");
        tabBookmarks = page("tabBookmarks", "Bookmarks");
        tabFolders = page("tabFolders", "Folders");
        auto header = [&](const char* Name, TTabSheet* Page) {
            auto* hdr = new TXHeaderPanel(this);
            hdr->SetName(Name);
            hdr->SetParent(Page);
            hdr->SetAlign(alTop);
            SetHeaderGlyphs(hdr);
            hdr->SetAssociatedPagecontrol(pgcModes);
            return hdr;
        };
        hdrDatabase = header("hdrDatabase", tabDatabase);
        hdrBookmarks = header("hdrBookmarks", tabBookmarks);
        hdrFolders = header("hdrFolders", tabFolders);

        cmbBookmarkFile = new TComboBox(this);
        cmbBookmarkFile->SetName("cmbBookmarkFile");
        cmbBookmarkFile->SetStyle(csDropDownList);
        cmbBookmarkFile->SetParent(tabBookmarks);
        cmbBookmarkFile->SetAlign(alTop);
        cmbBookmarkFile->OnChange = [this](TObject* Sender) {
            if (!SuppressChangeEvents) cmbBookmarkFileChange(Sender);
        };

        FilterBox = new TComboBox(this);
        FilterBox->SetName("FilterBox");
        FilterBox->SetStyle(csDropDownList);
        FilterBox->SetParent(LeftPanel);
        FilterBox->SetAlign(alBottom);
        FilterBox->OnChange = [this](TObject* Sender) {
            if (!SuppressChangeEvents && !StartupIncomplete) FilterBoxChange(Sender);
        };

        BuildFileList();
        BuildViewer();
        BuildSlideshowControls();
        BuildMediaControls();
        BuildActions();
        BuildToolbars();
        BuildMenus();
        BuildBookmarkControls();
        BuildFolderListControls();
        BuildKeptListTimer();
        BindMediaControls();
        BindViewerWindowCommands();
        BindToolCommands();
        BindSmallFormCommands();
        BindImageEditingCommands();
        BuildDescriptionWindow();
        BuildDragDrop();
    });
}

void TfrmMain::BuildStatusBar() {
    ilstZoomStatus = new TImageList(this);
    ilstZoomStatus->SetName("ilstZoomStatus");
    AddZoomStatusImages(ilstZoomStatus);

    Statusbar = new TPanel(this);
    Statusbar->SetName("Statusbar");
    Statusbar->SetCaption("");
    Statusbar->SetParent(this);
    Statusbar->SetBevelOuter(bvNone);
    Statusbar->SetHeight(20);
    Statusbar->SetAlign(alBottom);

    // Left to right: the edit-status picture (1 pixel wide while nothing is changed), the file
    // and selection labels; from the right: the zoom picture, the zoom label and the progress bar.
    imgEditStatus = new TImage(this);
    imgEditStatus->SetName("imgEditStatus");
    imgEditStatus->SetParent(Statusbar);
    imgEditStatus->SetWidth(1);
    imgEditStatus->SetAlign(alLeft);
    imgEditStatus->SetCenter(true);

    lblfile = new TLabel(this);
    lblfile->SetName("lblfile");
    lblfile->SetShowAccelChar(false);  // file names are shown as they are, "&" and all
    lblfile->SetParent(Statusbar);
    lblfile->SetAutoSize(false);
    lblfile->SetLayout(tlCenter);
    lblfile->SetLeft(1);
    lblfile->SetWidth(320);
    lblfile->SetAlign(alLeft);
    lblfile->SetCaption("");
    lblfile->SetHint("No File");
    lblfile->SetShowHint(true);
    // Each panel's text stays in its panel: a long one is shortened with "..." (the file's own
    // name and dimensions kept), and a groove parts it from the next.
    lblfile->SetEllipsisPosition(epPathEllipsis);
    auto groove = [&](const char* Name, Integer Left) {
        auto* bevel = new TBevel(this);
        bevel->SetName(Name);
        bevel->SetParent(Statusbar);
        bevel->SetShape(bsLeftLine);
        bevel->SetLeft(Left);
        bevel->SetWidth(4);
        bevel->SetAlign(alLeft);
    };
    groove("bvlStatusFile", lblfile->GetLeft() + lblfile->GetWidth());

    lblselected = new TLabel(this);
    lblselected->SetName("lblselected");
    lblselected->SetParent(Statusbar);
    lblselected->SetAutoSize(false);
    lblselected->SetLayout(tlCenter);
    lblselected->SetLeft(lblfile->GetLeft() + lblfile->GetWidth() + 4);
    lblselected->SetWidth(170);
    lblselected->SetAlign(alLeft);
    lblselected->SetCaption("");
    lblselected->SetEllipsisPosition(epEndEllipsis);
    groove("bvlStatusSelected", lblselected->GetLeft() + lblselected->GetWidth());

    imgZoomStatus = new TImage(this);
    imgZoomStatus->SetName("imgZoomStatus");
    imgZoomStatus->SetParent(Statusbar);
    imgZoomStatus->SetWidth(20);
    imgZoomStatus->SetAlign(alRight);
    imgZoomStatus->SetCenter(true);

    lblzoom = new TLabel(this);
    lblzoom->SetName("lblzoom");
    lblzoom->SetParent(Statusbar);
    lblzoom->SetAutoSize(false);
    lblzoom->SetLayout(tlCenter);
    lblzoom->SetWidth(90);
    lblzoom->SetAlign(alRight);
    lblzoom->SetCaption("");
    lblzoom->SetEllipsisPosition(epEndEllipsis);

    pbrload = new TProgressBar(this);
    pbrload->SetName("pbrload");
    pbrload->SetParent(Statusbar);
    pbrload->SetMin(0);
    pbrload->SetMax(100);
    pbrload->SetWidth(120);
    pbrload->SetAlign(alRight);
    pbrload->SetVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Creation

void TfrmMain::FormCreate(TObject* Sender) {
    InstallLZWCoders();
    InstallImgDialogs();
    try {
        // Dropped files are accepted through the drop targets registered on the first show.
        Application->SetHelpFile(fixpath(ProgramFolder, true) + "lumora.hlp");
        TApplication::HelpHandler = ShowHelpPage;
        Application->OnIdle = [this](TObject* S, bool& Done) { doidle(S, Done); };
        Application->SetHintHidePause(7500);
        Application->SetHintPause(750);

        const TAppFolders folders = ChooseAppFolders();
        DataFolder = folders.DataFolder;
        WorkFolder = folders.WorkFolder;
        State.UnusableDataFolder = folders.UnusableDataFolder;
        State.DataFolderError = folders.DataFolderError;
        State.DataFolderProblem = DataFolderProblemText(folders);
        // An earlier run may have kept them beside the program, or left temporary files there.
        TakeOverDataFolders(folders);
        ThumbGrid->SetAttachedgxDBGrid(FileGrid);
        ThumbGrid->SetBlockCellDrawing(true);
    } catch (...) {
        ShowMessage("Form creation error!");
    }
}

void TfrmMain::FormShow(TObject* Sender) {
    if (FirstShowPending) {
        Setup();
        FirstShowPending = false;
    }
    RegisterDropTargets(true);
}

void TfrmMain::Setup() {
    try {
        // 1. The database features stay hidden; the file list reaches the file tables.
        Guarded("Lumora Conversion error", [&] { HideDatabaseFeatures(); });
        if (dmTempDB) GridControl->ConnectTempDB(dmTempDB);

        // 2. The toolbar table, the drag start point, the mode positions.
        Guarded("Start Up Error #7", [&] {
            BuildToolbarTable();
            DragStartPoint = {-1, -1};
        });
        Guarded("Start Up Error #2", [&] { ModePosition.fill(-1); });

        // 3. The cache folders.
        if (FileExists(fixpath(ProgramFolder, true) + "Missing.ico")) {
            MissingIconFile = fixpath(ProgramFolder, true) + "Missing.ico";
            ThumbGrid->UnknownIcon = MissingIconFile;
        }
        if (!Guarded(nullptr, [&] {
                const std::string cache = WorkFolder + "Cache/";
                Require(MakePrivateFolder(cache));
                CacheFolder = cache;
                ThumbGrid->SetDiskCacheDirectory(cache);
            })) {
            // Never the shared temporary folder itself: others could read or plant files there.
            CacheFolder = PrivateTemporaryFolder();
            Guarded(nullptr, [&] { ThumbGrid->SetDiskCacheDirectory(CacheFolder); });
        }
        // Permanent thumbnails only where they last: never in a temporary stand-in for the data
        // folder.
        if (!State.DataFolderError || DataFolder == State.UnusableDataFolder)
            Guarded(nullptr, [&] {
                const std::string thumbs = DataFolder + "Thumbs/";
                if (!MakePrivateFolder(thumbs)) {
                    if (!State.DataFolderError) State.StartupWriteFailures.push_back({thumbs, errno});
                    return;
                }
                PermanentThumbFolder = thumbs;
                ThumbGrid->SetPermanentCacheDirectory(thumbs);
            });
        // An index the user made read-only freezes the cache: its thumbnails are used, and it is
        // left as it is.
        if (ThumbGrid->DiskCache().GetReadOnly())
            WarningBox("The thumbnail index, " + CacheFolder + TThumbDiskCache::IndexName +
                       ", is read-only: new thumbnails will not be saved in the thumbnail cache.");

        // 4. The mixer controls (the image view's selection outline becomes red and white with
        // the view).
        Guarded("Start Up Error #3", [&] { SetupVolume(); });
        // The media list is kept in the data folder: one that cannot be written is told of once,
        // with its cause, after start-up (the folder's own problem, or the file's).
        SetLastOSError(0);
        if (!Guarded(nullptr, [&] { ExpandMediaFormatSupport(); }) && !State.DataFolderError)
            State.StartupWriteFailures.push_back({MediaListFile(), GetLastOSError()});

        // 5. The list of temporary files.
        Guarded("Start Up Error #30", [&] {
            if (!TempFileList) TempFileList = new TStringList;
        });

        // 6. A reset asked for by the store or the command line.
        ResetIfAsked();

        // 7. The settings. A store that could not be read was kept aside and the settings start
        // afresh.
        readreg();
        for (const std::string& kept : RegistryTakeSetAsideFiles())
            WarningBox(
                "Your settings could not be read and have been reset to their defaults.  The unreadable "
                "settings file was kept as " +
                kept + ".");

        // The access password is asked before any other window of the program shows: nothing
        // that stays on top (the splash, the tips) or floats over the window covers it.
        auto freeSplash = [] {
            Guarded(nullptr, [] {
                if (dlgSplash_LM) {
                    dlgSplash_LM->Hide();
                    dlgSplash_LM->Free();
                }
            });
        };
        if (AccessPasswordIsSet(Settings.TwainHandle)) {
            freeSplash();
            if (!AskAccessPassword()) return;
        }

        // 8. Preferences. A first run registers the bookmark lists with the desktop; a failure there
        // is told as what it is, and the window is still laid out.
        if (FirstRun) {
            Settings.LastDir = FirstRunFolder();
            try {
                RegisterBookmarkFileClass();
            } catch (const Exception& E) {
                WarningBox("Lumora could not register its bookmark lists with the desktop.  " + E.Message);
            } catch (...) {
                WarningBox("Lumora could not register its bookmark lists with the desktop.");
            }
            Guarded(nullptr, [&] { OfferSendToShortcut(); });
        }
        Guarded(("Lumora encountered an error loading your preferences from your settings file, " + SettingsFileName() +
                 ", if this problem should continue please delete that file.")
                    .c_str(),
                [&] {
                    const int menu = ToolbarEntryIndex("Menu");
                    const int main = ToolbarEntryIndex("Main");
                    if (!Settings.ToolbarVisible[menu] && !Settings.ToolbarVisible[main])
                        Settings.ToolbarVisible[menu] = true;
                    Guarded("Start Up Error #11", [&] {
                        // The current file's kind becomes image with the file record.
                        UpdateToolbarDisplay();
                        UpdateButtonDisplay();
                        if (!Settings.LastDir.empty() && DirectoryExists(Settings.LastDir))
                            SetDirTreePath(Settings.LastDir);
                    });
                    SetBounds(Settings.QLLeft, Settings.QLTop, Settings.QLWidth, Settings.QLHeight);
                    if (Settings.LMax) SetWindowState(wsMaximized);
                    FixPanelWidths();
                    PlaceToolWindows();
                    FillBookmarkFileList();
                    ReloadFavouriteAndRecentDirectories();
                });

        // 9. The splash goes.
        freeSplash();

        // 10. The remaining steps.
        Guarded("Error encountered on start up", [&] {
            CreateDescriptionsFile();
            // Moves a run that ended left unfinished are completed before any list is shown.
            CompleteJournaledMoves();
            Guarded("Start Up Error #12", [&] {
                if (AllFormatRecordsEmpty() && FormatRecordHooks.ResetToDefaults) {
                    FormatRecordHooks.ResetToDefaults(true);
                    CreateFilter();
                }
            });
            if (ScreenBitsPerPixel() < 16) {
                Settings.ThumbQualityHigh = false;
                showwarning(21, false, true, 0);
            }
            Guarded("Start Up Error #45", [&] { SetFileDisplayMode(Settings.FileDisplayMode); });
            Guarded(nullptr, [&] {
                if (Settings.TipsOnStart) showTipsOnStart();
                if (Settings.GetStarted) ShowGettingStarted();
            });
            Randomize();
            Guarded("Start Up Error #96", [&] { SetTabToMode(Settings.Mode); });
        });

        // 11.
        RefreshHeaderGlyphs();
        SetupApplicationDisplay();
    } catch (...) {
        ShowMessage("Unspecified Start up Error!");
    }
}

bool TfrmMain::ResetAsked() {
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        try {
            DoResetRequested = reg.OpenKey(MainSettingsKey, true) && UpperCase(reg.ReadString("DoReset")) == "TRUE";
        } catch (...) {
            DoResetRequested = false;
        }
    }
    return DoResetRequested || UpperCase(ParamStr(1)) == "/RESET";
}

bool TfrmMain::AccessPasswordStored() {
    try {
        if (ResetAsked()) return false;
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(MainSettingsKey)) return false;
        TLumoraSettings stored;
        ReadMainSettings(reg, stored, SettingsLimits());
        return AccessPasswordIsSet(stored.TwainHandle);
    } catch (...) {
        return false;
    }
}

void TfrmMain::ResetIfAsked() {
    if (!ResetAsked()) return;
    try {
        resetregistry(false);
    } catch (...) {
        ShowMessage(SettingsFileMessage("Error resetting", RegistryWriteError()));
    }
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(MainSettingsKey, true)) reg.WriteString("DoReset", "False");
    } catch (...) {
    }
}

bool TfrmMain::AskAccessPassword() {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const std::string answer = showpassworddialog();
        if (answer.empty()) {
            State.CloseRequested = true;
            return false;
        }
        if (checkaccesspw(answer, Settings.TwainHandle)) {
            if (!Settings.AfterPWApp.empty()) {
                try {
                    RunAfterPasswordProgram(Settings.AfterPWApp);
                } catch (...) {
                    WarningBox("There was a problem encountered whilst trying to run your specified post-password "
                               "application.  You may have moved or deleted it.");
                }
            }
            return true;
        }
        if (attempt < 3) WarningBox("The password you entered was incorrect please try again!");
    }
    WarningBox("You failed to enter the correct password.  Lumora cannot be opened!");
    State.CloseRequested = true;
    return false;
}

void TfrmMain::FillBookmarkFileList() {
    TStrings* items = cmbBookmarkFile->GetItems();
    items->Clear();
    std::vector<std::string> lines;
    ReadListFile(DataFolder + "bkmks.lst", lines);
    BookmarkFilesAsRead.clear();
    for (const std::string& line : lines)
        if (!line.empty()) {
            items->Add(line);
            BookmarkFilesAsRead.push_back(line);
        }
    if (items->GetCount() == 0) items->Add(DataFolder + "Default.bkmk");
}

void TfrmMain::HideDatabaseFeatures() {
    hdrFolders->SetIgnoreTabs("tabDatabase");
    hdrBookmarks->SetIgnoreTabs("tabDatabase");
    tabDatabase->SetTabVisible(false);
    FileGridColumns.StorageMethod->SetVisible(false);
    FileGridColumns.StorageMethod->SetDisableCustomizing(true);
    HideDatabaseMenus();
}

void TfrmMain::CreateDescriptionsFile() {
    // A data folder that cannot be written keeps the descriptions it holds, read-only; one that
    // cannot be used at all keeps none: a description is refused, naming the folder and the cause,
    // rather than kept where it would not last.
    if (State.DataFolderError && (State.UnusableDataFolder != DataFolder || !FileExists(DataFolder + "descrip.dat"))) {
        DescriptionsFile.clear();
        SetDescriptionStoreUnavailable(State.UnusableDataFolder + "descrip.dat", State.DataFolderError);
        return;
    }
    const std::string file = DataFolder + "descrip.dat";
    DescriptionsFile = file;
    // Why the store cannot be used, when it cannot: a folder of its name, or what making it met.
    int cause = DirectoryExists(file) ? EISDIR : 0;
    SetLastOSError(0);
    try {
        if (!cause && !FileExists(file)) {
            TStringList lines;
            lines.Add("[Descriptions]");
            lines.SaveToFile(file);
        }
    } catch (...) {
        cause = GetLastOSError();
    }
    if (FileExists(file)) {
        SetDescriptionStoreFile(file);
        return;
    }
    DescriptionsFile.clear();
    SetDescriptionStoreUnavailable(file, cause);
    if (!State.DataFolderError) State.StartupWriteFailures.push_back({file, cause});
}

void TfrmMain::SetupApplicationDisplay() {
    StartupIncomplete = false;
    // At the stored size (a maximized window is fitted once the window manager has sized it).
    if (GetWindowState() != wsMaximized) FitPanelsToWindow();
    try {
        auto afterwards = [this] {
            SuppressChangeEvents = false;
            if (cmbBookmarkFile->GetItemIndex() >= 0) cmbBookmarkFileChange(this);
        };
        try {
            SuppressChangeEvents = true;
            TStrings* items = cmbBookmarkFile->GetItems();
            if (items->GetCount() > 0) {
                const std::string first = items->Get(0);
                if (FileExists(first) || first == DataFolder + "Default.bkmk") cmbBookmarkFile->SetItemIndex(0);
            }
        } catch (...) {
            afterwards();
            throw;
        }
        afterwards();
        // The mode of the active page is entered; the table is filtered again and the file list
        // goes to its first file.
        pgcModesChange(this);
        dmTempDB->RefreshCurrentTable();
        GridControl->GotoFirst();
    } catch (...) {
        ShowMessage("Error encountered setting initial display");
    }
    try {
        // A name is the shell's, relative to the folder the program was started in; the reset
        // switch is not a file to show.
        const std::string argument = ParamFileName(1);
        // (A bookmark list that cannot be read is told by its loading.)
        const bool list = UpperCase(ExtractFileExt(argument)) == ".BKMK";
        const std::string missing = list ? std::string() : MissingArgumentText(argument);
        if (!missing.empty())
            ShowMissingArgument(argument, missing);
        else if (!argument.empty() && UpperCase(argument) != "/RESET")
            directshow(argument, false);
    } catch (...) {
        ShowMessage("Error encountered processing parameters");
    }
    // The first key acts on the file shown.
    GiveKeyboardToFileView();
    State.DisplayReady = true;
    State.BlockOperations = true;
    GridControl->SetBlockOperations(true);
    // What changed while start-up ran is written now that it is through.
    if (!KeptListsChanged.empty()) KeptListTimer->SetEnabled(true);
}

void TfrmMain::showTipsOnStart() {
    if (FileExists(fixpath(ProgramFolder, true) + "lmtips.ini")) {
        ShowQuickTips();
        State.TipsFocusPending = true;
        State.TipsShownAt = std::chrono::steady_clock::now();
    } else {
        WarningBox("Lumora cannot locate the 'Tip of the Day' file, lmtips.ini in your Lumora program directory");
        Settings.TipsOnStart = false;
    }
}

// A name on the command line that names nothing: the user is told which, and the folder it would
// be in (the folder the program was started in, for a bare name) is listed when it exists.
void TfrmMain::ShowMissingArgument(const std::string& FileName, const std::string& Message) {
    const std::string folder = ExtractFilePath(ExcludeTrailingPathDelimiter(FileName));
    if (!folder.empty() && DirectoryExists(folder)) {
        SetTabToMode(3);
        SetDirTreePath(folder);
    }
    WarningBox(Message);
}

void TfrmMain::directshow(const std::string& FileName, bool BringToFront) {
    if (!GetKeyPreview()) return;
    try {
        if (BringToFront) DisplayForm(this, false);
        // Leaving a changed file asks once, here: Cancel keeps it, and nothing else is done.
        if (!prompttosavecurrentfile()) return;
        const std::string name = ExpandFileName(FileName);
        bool shown = true;
        if (DirectoryExists(name)) {
            SetTabToMode(3);
            SetDirTreePath(IncludeTrailingPathDelimiter(name));
            shown = GetDirTreePath() == IncludeTrailingPathDelimiter(name);
        } else if (UpperCase(ExtractFileExt(name)) == ".BKMK") {
            if (LoadBookmarkFile(name)) SetTabToMode(4);
        } else {
            SetTabToMode(3);
            SetDirTreePath(ExtractFilePath(name));
            // A file made in the folder after it was listed: the folder is listed again.
            if (Mode == 3 && GetDirTreePath() == ExtractFilePath(name) && dmTempDB->FindKeyIDOfFile(name) <= 0)
                UpdateGridDirectory(false);
            LoadFile(name, 1);
            shown = CurrentFile.FullName == name || dmTempDB->FindKeyIDOfFile(name) > 0;
        }
        // The view that shows the file has the keyboard: the first key acts on it.
        GiveKeyboardToFileView();
        if (!shown && (FileExists(name) || DirectoryExists(name)))
            WarningBox(NotShownText(name, DirectoryExists(name)));
    } catch (...) {
        WarningBox("Error processing file, it may be corrupted or no longer be available.");
    }
}

void TfrmMain::OneInstance1InstanceStarted(TObject* Sender, TStringList* Params) {
    try {
        if (!Params || Params->GetCount() == 0) return;
        // A later start sends its names absolute, taken where it was started: a relative name is
        // none of its, whatever it may name in this copy's working folder; one that names nothing
        // is told by the later start.
        const std::string name = Params->Get(0);
        if (name.empty() || name[0] != '/' || !(FileExists(name) || DirectoryExists(name))) return;
        State.HandOvers.push_back(name);
        GiveWayToHandOvers();
    } catch (...) {
        WarningBox("An file was launched but cannot be displayed");
    }
}

void TfrmMain::GiveWayToHandOvers() {
    if (State.HandOvers.empty()) return;
    if (State.FileLoading) State.LoadCancelRequested = true;
    if (FOpenHint) FOpenHint->SetModalResult(mrOk);
}

void TfrmMain::ShowNextHandOver() {
    if (State.HandOvers.empty()) return;
    const std::string name = State.HandOvers.front();
    State.HandOvers.pop_front();
    // Gone while it waited: nothing to show.
    if (!FileExists(name) && !DirectoryExists(name)) return;
    try {
        directshow(name, true);
    } catch (...) {
        WarningBox("An file was launched but cannot be displayed");
    }
}

void TfrmMain::resetregistry(bool KeepMainKey) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(WarningSettingsKey);
    if (!KeepMainKey) {
        reg.DeleteKey(DatabaseSettingsKey);
        reg.DeleteKey(MainSettingsKey);
    }
}

void TfrmMain::reseteverything() {
    if (State.FileLoading) State.LoadCancelRequested = true;
    Settings.ToolbarVisible.fill(true);
    if (FullScreen)
        SetFullScreenMode(0);
    else
        UpdateToolbarDisplay();
    if (GetHeight() < 200) SetHeight(460);
    if (GetWidth() < 250) SetWidth(624);
    LeftPanel->SetWidth(344);
    pgcModes->SetHeight(216);
    FixPanelWidths();
}

void TfrmMain::mkResetSettingsClick(TObject* Sender) { reseteverything(); }

void TfrmMain::actResetAllExecute(TObject* Sender) {
    if (State.SlideshowActive) {
        ActivateSlideshow(0);
        return;
    }
    if (FullScreen) {
        SetFullScreenMode(0);
        return;
    }
    if (MessageDlg("Are you sure you want to reset all your view settings?", mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
        reseteverything();
}

// ---------------------------------------------------------------------------------------------
// Closing

void TfrmMain::FormCloseQuery(TObject* Sender, bool& CanClose) {
    CanClose = true;
    // Nobody answers at the end of a session.
    if (StartupIncomplete || SessionEnding) return;
    if (CurrentFileChanged()) CanClose = prompttosavecurrentfile();
    // A changed bookmark list is offered too: No closes without it, a save that fails or is
    // cancelled keeps the window open.
    if (CanClose) CanClose = PromptToSaveBookmarkFileChanges();
    if (CanClose && Settings.ConfirmClosure &&
        MessageDlg("Are you sure you want to close Lumora?", mtConfirmation, {mbYes, mbNo}, 0) == mrNo)
        CanClose = false;
}

void TfrmMain::FormClose(TObject* Sender, TCloseAction& Action) {
    if (StartupIncomplete) return;
    // A description typed for the shown file is kept, changed file or not.
    StoreChangedDescription();
    if (SessionEnding) SaveChangedBookmarkListUnasked();
    // The bracket stays open: nothing more is to happen in the window.
    BeginDialogDisplay(true, true, true);
    Screen->SetCursor(crHourGlass);
    deleteoldfiles();
    // Every list has its own guard, so one that cannot be written costs no other; one message
    // tells of any, naming each list, its file and why.
    const std::vector<std::pair<TKeptList, TFileFailure>> unsaved = SaveDataFolderLists();
    if (!unsaved.empty()) MessageDlg(KeptListsSaveErrorText(unsaved), mtWarning, {mbOK}, 0);
    delete TempFileList;
    TempFileList = nullptr;
    if (Settings.SaveLastDirectory && !FDirTreePath.empty()) Settings.LastDir = FDirTreePath;
    clearcurrentfile();
    if (!FullScreen) getmainformdimensions();
    writereg();
    TGridLayout layout;
    if (FileGridLayout(layout)) SaveGridLayout(GridSettingsKey, layout);
    CloseAllSecondaryWindows();
    Guarded(nullptr, [&] { FreeKeptDialogs(); });
    Screen->SetCursor(crDefault);
}

void TfrmMain::FormDestroy(TObject* Sender) {
    if (StartupIncomplete) return;
    Guarded(nullptr, [&] { RegisterDropTargets(false); });
}

// ---------------------------------------------------------------------------------------------
// Settings

void TfrmMain::ApplySettingEffects() {
    Application->SetShowHint(Settings.ShowHints);
    LeftPanel->SetWidth(Settings.FileGridWidth);
    pgcModes->SetHeight(Settings.FileGridTop);
    if (FilterBox->GetItems()->GetCount() > 0)
        FilterBox->SetItemIndex(Settings.CurrentFilter < FilterBox->GetItems()->GetCount() ? Settings.CurrentFilter : 0);
    SetDirTreeHiddenFilesVisible();
    if (dmTempDB) dmTempDB->SetAttributeFilterCache(0);
    ThumbGrid->HideFileExtensions = Settings.HideFileExt;
    ThumbGrid->ThumbQualityHigh = Settings.ThumbQualityHigh;
    ThumbGrid->SetJPEGThumbnails(Settings.JPEGThumbnails);
    ThumbGrid->SetDiskCacheMaxCacheCount(Settings.DiskCacheMaxCount);
    if (Settings.ThumbnailWidth > 0) ThumbGrid->SetThumbnailWidth(Settings.ThumbnailWidth);
    if (Settings.ThumbnailHeight > 0) ThumbGrid->SetThumbnailHeight(Settings.ThumbnailHeight);
    if (Settings.IconInfoColumnWidth > 0) ThumbGrid->SetIconInfoColumnWidth(Settings.IconInfoColumnWidth);
    if (Settings.FilenameColumnWidth > 0) ThumbGrid->SetFilenameColumnWidth(Settings.FilenameColumnWidth);
    ApplySlideshowSettings();
    DirTree->SetReadOnly(!Settings.DirectoryRenaming);
    imgMultiView->SetVisibleSelection(Settings.ShowPositionInMultiShow);
    // The view's background chosen in the options holds from the start.
    SetImageBackground(Settings.BackgroundColour);
    // A background that no longer loads is left off until the user chooses another.
    if (!Settings.BackgroundImage.empty()) LoadToolbarBackground(Settings.BackgroundImage);
    DisplayToolbarTitles(Settings.ToolbarTitles);
    SetTabCaptionVisibility(Settings.TabCaptionsVisible);
    setzoomproperties();
}

void TfrmMain::CollectSettingsFromControls() {
    if (Mode != 0) Settings.Mode = Mode;
    Settings.FileGridWidth = LeftPanel->GetWidth();
    Settings.FileGridTop = pgcModes->GetHeight();
    if (FilterBox->GetItems()->GetCount() > 0) Settings.CurrentFilter = FilterBox->GetItemIndex();
    if (GridControl->GetFileDisplayMode() >= 0) Settings.FileDisplayMode = GridControl->GetFileDisplayMode();
    CollectSlideshowSettings();
    Settings.DirectoryRenaming = !DirTree->GetReadOnly();
    // The other values the controls hold are taken back as the controls come: the quick-move
    // choice.
}

TSettingsLimits TfrmMain::SettingsLimits() {
    TSettingsLimits limits;
    limits.ScreenWidth = Screen->GetWidth();
    limits.ScreenHeight = Screen->GetHeight();
    limits.WindowFrame = SystemFrame();
    // The keywords window of the hidden keyword features has no height of its own.
    limits.KeywordsWindowHeight = 0;
    return limits;
}

void TfrmMain::ReadFormatRecords(TRegistry& Reg) {
    auto reset = [this](bool AskAssociations) {
        if (FormatRecordHooks.ResetToDefaults) FormatRecordHooks.ResetToDefaults(AskAssociations);
    };
    if (!ReadFormatRecordSettings(Reg, FormatRecordHooks.Valid)) {
        if (FirstRun) {
            reset(true);
        } else if (MessageDlg("An error was encountered whilst reading your format support information!  Would you "
                              "like to rebuild your format list?",
                              mtWarning, {mbYes, mbNo}, 0) == mrYes) {
            reset(false);
        }
    }
    // The type filter is built before the stored filter entry is applied.
    ThumbGrid->SupportedFormats = BuiltInImageExtensions;
    CreateFilter();
}

void TfrmMain::readreg() {
    try {
        TGridLayout layout;
        if (FileGridLayout(layout) && LoadGridLayout(GridSettingsKey, layout)) ApplyFileGridLayout(layout);
        LoadToolbarPositions();

        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(MainSettingsKey, true)) {
            FirstRun = reg.ReadString("Version") != SettingsVersion;
            ReadMainSettings(reg, Settings, SettingsLimits());
            ReadFormatRecords(reg);
            ApplySettingEffects();
        } else {
            ShowMessage(SettingsFileMessage("Error encountered opening"));
        }
        reg.CloseKey();
        if (FirstRun) resetregistry(true);
        if (reg.OpenKeyReadOnly(WarningSettingsKey)) {
            ReadWarningSettings(reg, Settings);
            reg.CloseKey();
        } else {
            Settings.WarningVisible.fill(true);
        }
        if (reg.OpenKeyReadOnly(ToolbarSettingsKey)) {
            ReadToolbarSettings(reg, Settings);
            reg.CloseKey();
        } else {
            Settings.ToolbarVisible.fill(true);
        }
        SettingsAsStored = Settings;
        UpdateToolbarDisplay();
    } catch (...) {
        WarningBox(SettingsFileMessage("Error encountered loading user settings from"));
    }
}

void TfrmMain::writereg() {
    try {
        CollectSettingsFromControls();
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(MainSettingsKey, true)) {
            WriteMainSettings(reg, Settings, FullScreen);
            WriteFormatRecordSettings(reg);
            SaveToolbarPositions();
        } else {
            WarningBox(SettingsFileMessage("Error encountered updating"));
        }
        if (reg.OpenKey("\\" + std::string(WarningSettingsKey), true)) WriteWarningSettings(reg, Settings);
        if (reg.OpenKey("\\" + std::string(ToolbarSettingsKey), true)) WriteToolbarSettings(reg, Settings);
        reg.CloseKey();
        if (!RegistryFlush()) throw ERegistryException("Failed to write the settings file");
        SettingsAsStored = Settings;
        KeptListsChanged.erase(TKeptList::Settings);
        KeptListsFailing.erase(TKeptList::Settings);
    } catch (...) {
        WarningBox(SettingsFileMessage("Error encountered writing your settings to", RegistryWriteError()));
    }
}

void TfrmMain::getmainformdimensions() {
    if (GetWindowState() == wsMaximized) {
        Settings.LMax = true;
        return;
    }
    Settings.LMax = false;
    Settings.QLLeft = GetLeft();
    Settings.QLTop = GetTop();
    Settings.QLWidth = GetWidth();
    Settings.QLHeight = GetHeight();
}

// ---------------------------------------------------------------------------------------------
// Paths and folders

std::string TfrmMain::fixpath(const std::string& Path, bool AddSlash) {
    return FixPath(Path, AddSlash, ProgramFolder, Settings.CDRomDrive);
}

bool TfrmMain::IgnoreFileType(const std::string& FileName) {
    const std::string name = UpperCase(FileName);
    if (!Settings.ShowShortcuts && ExtractFileExt(name) == ".LNK") return true;
    return !Settings.ShowTHBFiles && name.find("_THB.") != std::string::npos;
}

std::string TfrmMain::GetPathInfo(const std::string& Path, bool InfoPart) { return ::GetPathInfo(Path, InfoPart); }

std::string TfrmMain::WildcardPathToPath(const std::string& Path) {
    return ExpandRemovablePath(Path, Settings.CDRomDrive);
}

std::string TfrmMain::GetFolder(Integer Number) {
    switch (Number) {
    case 0: return ProgramFolder;
    case 1: return ProgramFolder + "DB/";
    case 2: return DataFolder + "DB/";
    case 3: return WorkFolder + "Cache/";
    case 4: return DataFolder;
    case 5: return GetDirTreePath().empty() ? IncludeTrailingPathDelimiter(GetCurrentDir()) : GetDirTreePath();
    case 6: return DataFolder + "Thumbs/";
    case 9: return GetTempPath();
    default: return {};
    }
}

std::string TfrmMain::GetWindowsDir() { return ExcludeTrailingPathDelimiter(DataFolder); }

void TfrmMain::deleteoldfiles() {
    if (TempFileList) DeleteOldFiles(TempFileList);
}

void TfrmMain::StrToStringlist(TStringList* List, const std::string& Text, const std::string& Delimiter) {
    ::StrToStringlist(List, Text, Delimiter);
}

std::string TfrmMain::GetPLuralText(TStrings* List) { return ::GetPLuralText(List); }

Integer TfrmMain::GetScreenSize(Integer Pixels) { return ::GetScreenSize(Pixels, Screen->GetPixelsPerInch()); }

TColor TfrmMain::Colourcodetocolour(Byte Code) { return ::Colourcodetocolour(Code); }

// ---------------------------------------------------------------------------------------------
// Browse mode

void TfrmMain::SetTabToMode(Integer AMode) {
    // Choosing another page raises pgcModesChange; the page already shown is entered again.
    TTabSheet* page = AMode == 4 ? tabBookmarks : tabFolders;
    if (pgcModes->GetActivePage() != page)
        pgcModes->SetActivePage(page);
    else
        pgcModesChange(this);
}

void TfrmMain::RefreshHeaderGlyphs() {
    for (TXHeaderPanel* hdr : {hdrBookmarks, hdrFolders, hdrDatabase}) hdr->UpdateGlyph();
}
