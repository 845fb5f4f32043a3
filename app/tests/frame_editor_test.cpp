// The frame editor on generated files: GIF mode (modes, zoom, cell captions, "Animate!", frame
// edits, the clipboard, frame files, the thumbnail, saving in place and under a new name) with
// gifsicle and ImageMagick as the oracles of what was written, the failures (files that do not
// load, saves that fail, a save onto a full disk in a private tmpfs), and AVI mode on clips made
// by ffmpeg and by hand, checked against ffprobe's frame count and ffmpeg's frames.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/frame_files.h"
#include "catalogue/save_over.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/gif_editor.h"
#include "dialogs/image_dialogs_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "imaging/controls/imago_mio.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/dialogs/install_dialogs.h"
#include "imaging/dialogs/io_previews_form.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/tests/avi_test_support.h"
#include "imaging/formats/tests/oracle.h"
#include "imaging/img_types.h"
#include "platform/tests/file_fixture.h"

namespace {

using testtools::RunTool;

// Pixel (x, y) of frame k: stripes of four colours, none of them black, so a GIF keeps them
// exactly and the black cell captions stand out.
TImgRGB FramePixel(Integer k, Integer x, Integer y) {
    static const TImgRGB colours[] = {ImgRGB(250, 240, 40), ImgRGB(40, 200, 250), ImgRGB(230, 60, 60),
                                      ImgRGB(120, 230, 120)};
    return colours[(x / 10 + y / 10 + k) % 4];
}

std::unique_ptr<TBitmap> MakeFrame(Integer k, Integer W, Integer H) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetWidth(W);
    b->SetHeight(H);
    for (Integer y = 0; y < H; ++y) {
        auto* p = static_cast<TImgRGB*>(b->ScanLine(y));
        for (Integer x = 0; x < W; ++x) p[x] = FramePixel(k, x, y);
    }
    return b;
}

oracle::TImage FrameImage(Integer k, Integer W, Integer H) {
    auto b = MakeFrame(k, W, H);
    return oracle::FromBitmap(b.get());
}

// A GIF of N frames of W x H showing the patterns 0 .. N-1, frame k waiting Delays[k]
// hundredths of a second.
void WriteGIF(const std::string& Path, Integer N, Integer W, Integer H, const std::vector<Integer>& Delays) {
    std::vector<std::unique_ptr<TBitmap>> frames;
    std::vector<TBitmap*> list;
    for (Integer k = 0; k < N; ++k) {
        frames.push_back(MakeFrame(k, W, H));
        list.push_back(frames.back().get());
    }
    WriteFramesGIF(Path, list, Delays);
}

struct TGifInfo {
    std::vector<std::string> Sizes;  // "100x50" per frame
    std::vector<Integer> Delays;  // hundredths of a second per frame
    std::vector<std::string> Disposals;  // "none", "asis", "background" or "previous" per frame
    std::string Loop;  // "loop forever", "loop count N", or "" without a looping extension
};

// gifsicle's reading of the file: the looping, and the size, delay and disposal of every frame.
TGifInfo GifsicleInfo(const std::string& Path) {
    TGifInfo info;
    std::istringstream lines(RunTool("gifsicle --info '" + Path + "' 2>&1").Output);
    for (std::string line; std::getline(lines, line);) {
        const size_t image = line.find("+ image #");
        if (image != std::string::npos) {
            std::istringstream words(line.substr(image + 9));
            std::string index, size;
            words >> index >> size;
            info.Sizes.push_back(size);
            info.Delays.push_back(0);
            info.Disposals.push_back("none");
        }
        if (line.rfind("  loop ", 0) == 0) info.Loop = line.substr(2);
        const size_t disposal = line.find("disposal ");
        if (disposal != std::string::npos && !info.Disposals.empty())
            info.Disposals.back() = line.substr(disposal + 9, line.find(' ', disposal + 9) - disposal - 9);
        const size_t delay = line.find("delay ");
        if (delay != std::string::npos && !info.Delays.empty())
            info.Delays.back() = Integer(std::lround(std::atof(line.c_str() + delay + 6) * 100));
    }
    return info;
}

bool HaveOracleTools(std::initializer_list<const char*> Tools) {
    for (const char* tool : Tools)
        if (!oracle::HaveTool(tool)) return false;
    return true;
}

class FrameEditorTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        InstallLZWCoders();
        dialogs_.OnUnexpected = [](const TDialogRequest& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.Text << " " << r.DialogClass;
            throw EAbort("unexpected");
        };
        chooser_ = new TdlgOpenDirectory(nullptr);
        dlgOpenDirectory = chooser_;
        ResetFileOpStates();
        FileOpsWindow().ShowSaveFileError = [this](const std::string& Name, TMsgDlgButtons, int) {
            saveErrors_.push_back(Name);
            return Integer(mrOk);
        };
        ImageDialogsWindow().StorePermanentThumbnail = [this](TBitmap* Bitmap, const std::string& Name) {
            thumbs_.push_back(Name);
            thumb_ = oracle::FromBitmap(Bitmap);
        };
        editor_ = new TdlgGIFEditor(nullptr);
        gif_ = dir_ + "anim.gif";
    }
    void TearDown() override {
        editor_->Free();
        chooser_->Free();
        dlgOpenDirectory = nullptr;
        FileOpsWindow() = TFileOpsWindow{};
        ImageDialogsWindow() = TImageDialogsWindow{};
        ResetFileOpStates();
        ScratchFolderTest::TearDown();
    }

    // The editor on a 3-frame 100 x 50 GIF with the delays 10, 20, 30.
    void OpenThreeFrames() {
        WriteGIF(gif_, 3, 100, 50, {10, 20, 30});
        ASSERT_TRUE(editor_->LoadFile(gif_));
    }
    TImagoMView* View() { return editor_->ImagoMView1; }
    oracle::TImage Frame(Integer i) {
        oracle::TImage image = oracle::FromBitmap(View()->GetImageBitmap(i));
        View()->ReleaseImageBitmap(i);
        return image;
    }
    // The editor shown modally with Action run on its first idle turn (Queue adds the answers
    // of the dialogs Action opens); its result, Cancel when Action did not close it.
    TModalResult RunModal(const std::function<void()>& Action, const std::function<void()>& Queue = nullptr) {
        dialogs_.AnswerForm(mrCancel, [Action](TCustomForm*) { Action(); });
        if (Queue) Queue();
        return editor_->ShowModal();
    }
    // The names in the scratch folder.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The content of the unnamed new file in the scratch folder this process holds open (a
    // pending file waiting for its name), "" when there is none.
    std::string PendingFileInFolder() {
        for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
            if (!ec && target.rfind(dir_, 0) == 0 && target.find("(deleted)") != std::string::npos)
                return ReadAll(e.path().string());
        }
        return {};
    }
    // The last message box's text.
    std::string LastMessage() {
        for (auto r = dialogs_.Requests().rbegin(); r != dialogs_.Requests().rend(); ++r)
            if (r->Kind == dkMessage) return r->Text;
        return {};
    }
    std::string ReadAll(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    TScriptedDialogs dialogs_;
    TdlgOpenDirectory* chooser_ = nullptr;
    TdlgGIFEditor* editor_ = nullptr;
    std::string gif_;
    std::vector<std::string> saveErrors_;
    std::vector<std::string> thumbs_;
    oracle::TImage thumb_;
};

// A GIF opens in GIF mode with its frames, the first selected, at 100 %; each zoom step gives
// cells of the first frame's size times the factor, and the cells carry their captions.
TEST_F(FrameEditorTest, AGIFOpensAsEditorAndZoomsByTheFirstFrame) {
    OpenThreeFrames();
    EXPECT_EQ(editor_->GetCaption(), "Animated GIF Editor");
    EXPECT_TRUE(editor_->pnlGIF->GetVisible());
    EXPECT_TRUE(editor_->pnlGIFSave->GetVisible());
    EXPECT_FALSE(editor_->pnlAVI->GetVisible());
    EXPECT_EQ(editor_->edtfilename->GetText(), gif_);
    EXPECT_FALSE(editor_->edtfilename->GetVisible());
    ASSERT_EQ(View()->ImageCount(), 3);
    EXPECT_EQ(View()->GetSelectedImage(), 0);
    EXPECT_EQ(editor_->cmbZoom->GetText(), "100%");
    EXPECT_EQ(View()->GetThumbWidth(), 100);
    EXPECT_EQ(View()->GetThumbHeight(), 50);
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(Frame(i), FrameImage(i, 100, 50)) << i;

    const struct { Integer Item, W, H; } zooms[] = {{2, 300, 150}, {4, 500, 250}, {1, 200, 100}, {0, 100, 50}};
    for (const auto& z : zooms) {
        editor_->cmbZoom->SetItemIndex(z.Item);
        editor_->cmbZoom->OnChange(editor_->cmbZoom);
        EXPECT_EQ(View()->GetThumbWidth(), z.W) << z.Item;
        EXPECT_EQ(View()->GetThumbHeight(), z.H) << z.Item;
    }

    // "1: 100 x 50" in black (smoothed) at the second cell's top-left corner (the frames hold no black).
    editor_->SetBounds(0, 0, 700, 400);
    uitest::ShowForm(editor_);
    const TPoint cell = View()->GetImagePosition(1);
    const uitest::TCapture shot = uitest::Capture(View());
    Integer dark = 0;
    for (Integer y = cell.Y; y < cell.Y + 15; ++y)
        for (Integer x = cell.X; x < cell.X + 60; ++x) {
            const TColor c = shot.Pixel(x, y);
            dark += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 150;
        }
    EXPECT_GT(dark, 20);
    editor_->Hide();
}

// "Animate!" plays the frames and disables the nine editing buttons (not the zoom, not the save
// buttons) until it is released.
TEST_F(FrameEditorTest, AnimateDisablesTheNineEditingButtonsUntilReleased) {
    OpenThreeFrames();
    const std::vector<TControl*> editing = editor_->EditingButtons();
    ASSERT_EQ(editing.size(), 9u);
    const std::vector<std::string> captions = {"Frame Settings",   "Insert Frame",     "Append Frame",
                                               "Delete Frame",     "Copy Frame Image", "Paste to Frame",
                                               "Load Frame Image", "Save Frame Image", "Use Frame as Thumb"};
    for (size_t i = 0; i < editing.size(); ++i) EXPECT_EQ(static_cast<TButton*>(editing[i])->GetCaption(), captions[i]);
    uitest::ShowForm(editor_);
    TSpeedButton* animate = editor_->btnAnimate;
    uitest::Click(animate, 5, 5);
    EXPECT_TRUE(animate->GetDown());
    EXPECT_TRUE(View()->GetPlaying());
    for (TControl* c : editing) EXPECT_FALSE(c->GetEnabled()) << c->GetName();
    EXPECT_TRUE(editor_->cmbZoom->GetEnabled());
    EXPECT_TRUE(editor_->btnsave->GetEnabled());
    uitest::Click(animate, 5, 5);
    EXPECT_FALSE(animate->GetDown());
    EXPECT_FALSE(View()->GetPlaying());
    for (TControl* c : editing) EXPECT_TRUE(c->GetEnabled()) << c->GetName();
    editor_->Hide();
}

// Insert goes before the selection (at 0 without one), append at the end, both of the first
// frame's size whatever the zoom; delete takes the selected frame and nothing without one. The
// saved file holds the frames as gifsicle and ImageMagick read it, and the editor closes with OK.
TEST_F(FrameEditorTest, EditedFramesAreSavedInPlace) {
    OpenThreeFrames();
    editor_->cmbZoom->SetItemIndex(2);
    editor_->cmbZoom->OnChange(editor_->cmbZoom);
    ASSERT_EQ(View()->GetThumbWidth(), 300);

    View()->SetSelectedImage(1);
    editor_->btnInsertFrame->Click();  // new frame at 1; the old 1 and 2 move on
    ASSERT_EQ(View()->ImageCount(), 4);
    EXPECT_EQ(View()->GetImageWidth(1), 100);
    EXPECT_EQ(View()->GetImageHeight(1), 50);
    editor_->btnAppendFrame->Click();
    ASSERT_EQ(View()->ImageCount(), 5);
    EXPECT_EQ(View()->GetImageWidth(4), 100);
    EXPECT_EQ(View()->GetImageHeight(4), 50);
    View()->SetSelectedImage(0);
    editor_->btnDeleteFrame->Click();  // pattern 0 goes
    ASSERT_EQ(View()->ImageCount(), 4);
    EXPECT_EQ(Frame(0).Width, 100);
    EXPECT_EQ(Frame(1), FrameImage(1, 100, 50));
    EXPECT_EQ(Frame(2), FrameImage(2, 100, 50));

    EXPECT_EQ(RunModal([this] { editor_->btnsave->Click(); }), mrOk);
    EXPECT_TRUE(saveErrors_.empty());
    if (!HaveOracleTools({"gifsicle", "convert"})) GTEST_SKIP() << "needs gifsicle and ImageMagick";
    const TGifInfo info = GifsicleInfo(gif_);
    EXPECT_EQ(info.Sizes, (std::vector<std::string>{"100x50", "100x50", "100x50", "100x50"}));
    // The new frames take the delay of the frame they were made beside.
    EXPECT_EQ(info.Delays, (std::vector<Integer>{20, 20, 30, 30}));
    for (Integer k : {1, 2}) {
        oracle::TImage theirs;
        ASSERT_TRUE(oracle::Magick(gif_, theirs, int(k)));
        EXPECT_EQ(theirs, FrameImage(k, 100, 50)) << k;
    }
}

// The looping and each frame's disposal, as gifsicle set them, are written again by a save after
// an edit, also when the first frame (which the looping extension stands before) is deleted.
TEST_F(FrameEditorTest, SavingKeepsTheLoopingAndEachFramesDisposal) {
    if (!HaveOracleTools({"gifsicle"})) GTEST_SKIP() << "needs gifsicle";
    const struct {
        const char* Option;
        const char* Loop;
    } loops[] = {{"--loopcount=forever", "loop forever"}, {"--loopcount=3", "loop count 3"}, {"--no-loopcount", ""}};
    for (const auto& l : loops) {
        SCOPED_TRACE(l.Option);
        const std::string plain = dir_ + "plain.gif";
        WriteGIF(plain, 4, 40, 20, {10, 20, 30, 40});
        ASSERT_EQ(RunTool("gifsicle '" + plain + "' " + l.Option +
                          " --disposal=none '#0' --disposal=asis '#1' --disposal=background '#2' "
                          "--disposal=previous '#3' -o '" +
                          gif_ + "' 2>&1")
                      .Status,
                  0);
        std::filesystem::remove(plain);
        ASSERT_EQ(GifsicleInfo(gif_).Loop, l.Loop);
        ASSERT_TRUE(editor_->LoadFile(gif_));
        View()->SetSelectedImage(0);
        editor_->btnDeleteFrame->Click();
        ASSERT_EQ(View()->ImageCount(), 3);
        EXPECT_EQ(RunModal([this] { editor_->btnsave->Click(); }), mrOk);
        const TGifInfo info = GifsicleInfo(gif_);
        EXPECT_EQ(info.Loop, l.Loop);
        EXPECT_EQ(info.Disposals, (std::vector<std::string>{"asis", "background", "previous"}));
        EXPECT_EQ(info.Delays, (std::vector<Integer>{20, 30, 40}));
    }
    EXPECT_TRUE(saveErrors_.empty());
}

// An optimised animation (each frame after the first only the rectangle that changed) opens as
// its frames alone, each at its own size with its position in its frame settings, and a save
// writes them as they were: the logical screen, sizes, positions, disposals, delays and the
// looping.
TEST_F(FrameEditorTest, AnOptimisedGIFsFramesStayAloneAndAreSavedAsTheyWere) {
    if (!HaveOracleTools({"gifsicle"})) GTEST_SKIP() << "needs gifsicle";
    ASSERT_TRUE(CopyFileVerified(oracle::FixturePath("anim_im_disposals.gif"), gif_));
    // gifsicle's lines of the logical screen, of each frame's size, position, disposal and delay,
    // and of the looping.
    auto layout = [this] {
        std::string lines;
        std::istringstream info(RunTool("gifsicle --info '" + gif_ + "' 2>&1").Output);
        for (std::string line; std::getline(info, line);)
            if (line.find("logical screen") != std::string::npos || line.find("+ image #") != std::string::npos ||
                line.find("disposal") != std::string::npos ||
                line.find("delay") != std::string::npos || line.rfind("  loop", 0) == 0)
                lines += line.substr(0, line.find(" transparent")) + "\n";
        return lines;
    };
    const std::string before = layout();
    ASSERT_NE(before.find("logical screen 50x36"), std::string::npos) << before;
    ASSERT_NE(before.find("+ image #5 16x10 at 2,20"), std::string::npos) << before;
    ASSERT_TRUE(editor_->LoadFile(gif_));
    ASSERT_EQ(View()->ImageCount(), 6);
    const struct {
        Integer W, H, X, Y;
    } frames[] = {{12, 12, 4, 3},   {16, 10, 10, 8}, {12, 12, 20, 12},
                  {16, 10, 26, 18}, {12, 12, 30, 2}, {16, 10, 2, 20}};
    for (Integer i = 0; i < 6; ++i) {
        EXPECT_EQ(Frame(i).Width, frames[i].W) << i;
        EXPECT_EQ(Frame(i).Height, frames[i].H) << i;
        EXPECT_EQ(editor_->ImagoMIO1->GetFrameParams(i)->GIFXPos, frames[i].X) << i;
        EXPECT_EQ(editor_->ImagoMIO1->GetFrameParams(i)->GIFYPos, frames[i].Y) << i;
    }
    // ImageMagick wrote an application block (its gamma) before each frame, which the editor does
    // not keep: the save over the file names them first, and No writes it.
    dialogs_.Clear();
    EXPECT_EQ(RunModal([this] { editor_->btnsave->Click(); }, [this] { dialogs_.Answer(mrNo); }), mrOk);
    // (The editor shown, then the question.)
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].Text,
              UnkeptContentQuestion(gif_, {"6 other extension blocks"}, "the frame editor"));
    EXPECT_EQ(layout(), before);
    EXPECT_TRUE(saveErrors_.empty());
}

// The view keeps a selection while it has frames, so "no frame selected" is an editor whose
// frames are all gone: deleting then does nothing, the frame buttons and "Animate!" do nothing, saving in place
// refuses to replace the file with an empty GIF, and an inserted frame takes the cell size.
TEST_F(FrameEditorTest, WithoutASelectionTheFrameButtonsDoNothing) {
    OpenThreeFrames();
    const std::string before = ReadAll(gif_);
    while (View()->ImageCount() > 0) editor_->btnDeleteFrame->Click();
    ASSERT_EQ(View()->GetSelectedImage(), -1);
    for (TButton* b : {editor_->btnDeleteFrame, editor_->btnFrameProps, editor_->btnCopyFrame, editor_->btnPasteFrame,
                       editor_->btnLoadFrame, editor_->btnSaveFrame, editor_->btnGIFFrameASThumb})
        b->Click();
    EXPECT_EQ(View()->ImageCount(), 0);
    EXPECT_TRUE(thumbs_.empty());
    // Nothing to play.
    editor_->btnAnimate->SetDown(true);
    editor_->btnAnimateClick(editor_->btnAnimate);
    uitest::IdleTurns(2);
    editor_->btnAnimate->SetDown(false);
    editor_->btnAnimateClick(editor_->btnAnimate);
    EXPECT_EQ(RunModal([this] { editor_->btnsave->Click(); }), mrCancel);
    EXPECT_EQ(saveErrors_, std::vector<std::string>{gif_});
    EXPECT_EQ(ReadAll(gif_), before);

    editor_->btnInsertFrame->Click();
    ASSERT_EQ(View()->ImageCount(), 1);
    EXPECT_EQ(View()->GetImageWidth(0), View()->GetThumbWidth());
    EXPECT_EQ(View()->GetImageHeight(0), View()->GetThumbHeight());
}

// "Frame Settings" shows the frame's save parameters; copy and paste go through the clipboard (an empty one changes nothing); a picture file replaces
// the selected frame; a frame is saved as a file of its extension through the overwrite
// protocol, a frame that cannot be saved says so; and a frame becomes the file's thumbnail.
TEST_F(FrameEditorTest, FramesGoToAndComeFromTheClipboardAndFiles) {
    OpenThreeFrames();
    // "Frame Settings" opens the save-parameters form on the selected frame.
    InstallImgDialogs();
    Word pages = 0;
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        if (auto* previews = dynamic_cast<TfIOPreviews*>(Form)) pages = previews->GetPages();
    });
    editor_->btnFrameProps->Click();
    EXPECT_EQ(pages, IOPreviewGIF);
    Clipboard()->Clear();
    editor_->btnPasteFrame->Click();
    EXPECT_EQ(Frame(0), FrameImage(0, 100, 50));
    View()->SetSelectedImage(2);
    editor_->btnCopyFrame->Click();
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    View()->SetSelectedImage(0);
    editor_->btnPasteFrame->Click();
    EXPECT_EQ(Frame(0), FrameImage(2, 100, 50));
    EXPECT_EQ(Frame(2), FrameImage(2, 100, 50));

    // A 30 x 20 picture replaces frame 1.
    const std::string picture = dir_ + "picture.png";
    {
        auto b = MakeFrame(3, 30, 20);
        TImagoIO io(nullptr);
        io.SetAttachedBitmap(b.get());
        io.SaveToFile(picture);
    }
    View()->SetSelectedImage(1);
    dialogs_.Answer(mrOk, picture);
    editor_->btnLoadFrame->Click();
    EXPECT_EQ(Frame(1), FrameImage(3, 30, 20));
    EXPECT_EQ(View()->ImageCount(), 3);

    // The frame save starts at the current folder with "frame.jpg" and the main window's defaults.
    std::string defaultName;
    ImageDialogsWindow().SaveDialogDefaults = [&](TSaveImagoDialog* Dialog, const std::string&,
                                                  const std::string& Name) {
        defaultName = Name;
        Dialog->SetFileName(Name);
    };
    const std::string saved = dir_ + "frame1.png";
    dialogs_.Answer(mrOk, saved);
    editor_->btnSaveFrame->Click();
    EXPECT_EQ(defaultName, IncludeTrailingPathDelimiter(GetCurrentDir()) + "frame.jpg");
    ASSERT_TRUE(FileExists(saved));
    if (LUMORA_PART_NEEDS(HaveOracleTools({"convert"}), "ImageMagick")) {
        oracle::TImage theirs;
        ASSERT_TRUE(oracle::Magick(saved, theirs));
        EXPECT_EQ(theirs, FrameImage(3, 30, 20));
    }
    // Over the saved file with the overwrite question cancelled: the old file stays, and the new
    // one made beside it is gone.
    const std::string old = ReadAll(saved);
    View()->SetSelectedImage(2);
    const std::vector<std::string> before = Names();
    dialogs_.Answer(mrOk, saved).AnswerForm(mrCancel);
    editor_->btnSaveFrame->Click();
    EXPECT_EQ(ReadAll(saved), old);
    EXPECT_EQ(Names(), before);
    // A folder that is not there.
    const std::string nowhere = dir_ + "gone/frame.png";
    dialogs_.Answer(mrOk, nowhere).Answer(mrOk);
    editor_->btnSaveFrame->Click();
    EXPECT_EQ(LastMessage(),
              "An error was encountered whilst saving the current frame to " + nowhere + "!  No such file or directory.");

    editor_->btnGIFFrameASThumb->Click();
    EXPECT_EQ(thumbs_, std::vector<std::string>{gif_});
    EXPECT_EQ(thumb_, FrameImage(2, 100, 50));
}

// "Save as.." writes the frames under the new name and closes with OK, leaving the loaded file
// alone; over a taken name the new file stands whole beside it while the overwrite question is
// asked, and a cancelled question writes nothing and keeps the editor open.
TEST_F(FrameEditorTest, SaveAsGoesThroughTheOverwriteProtocol) {
    OpenThreeFrames();
    const std::string original = ReadAll(gif_);
    const std::string copy = dir_ + "copy.gif";
    WriteGIF(copy, 1, 10, 10, {0});
    const std::string taken = ReadAll(copy);
    editor_->btnDeleteFrame->Click();

    std::string pending;
    const TModalResult cancelled = RunModal(
        [this] { editor_->btnsaveas->Click(); },
        [&] {
            dialogs_.Answer(mrOk, copy).AnswerForm(mrCancel, [&](TCustomForm*) { pending = PendingFileInFolder(); });
        });
    EXPECT_EQ(cancelled, mrCancel);
    EXPECT_EQ(ReadAll(copy), taken);
    EXPECT_EQ(Names(), (std::vector<std::string>{"anim.gif", "copy.gif"}));
    EXPECT_EQ(View()->ImageCount(), 2);

    const std::string fresh = dir_ + "fresh.gif";
    EXPECT_EQ(RunModal([this] { editor_->btnsaveas->Click(); }, [&] { dialogs_.Answer(mrOk, fresh); }), mrOk);
    EXPECT_EQ(ReadAll(gif_), original);
    EXPECT_TRUE(saveErrors_.empty());
    // What waited beside the taken name was the whole file.
    EXPECT_EQ(pending, ReadAll(fresh));
    if (!HaveOracleTools({"gifsicle"})) GTEST_SKIP() << "needs gifsicle to read the saved animation";
    const TGifInfo info = GifsicleInfo(fresh);
    EXPECT_EQ(info.Sizes, (std::vector<std::string>{"100x50", "100x50"}));
    EXPECT_EQ(info.Delays, (std::vector<Integer>{20, 30}));
}

// What "Save as.." writes is a GIF: a name typed with another kind's extension gets ".gif", so the
// file's name says what it holds; an overwrite question about that name offers a new name of the
// same kind.
TEST_F(FrameEditorTest, SaveAsGivesTheFileAGIFName) {
    OpenThreeFrames();
    const std::string typed = dir_ + "frames.tif";
    EXPECT_EQ(RunModal([this] { editor_->btnsaveas->Click(); }, [&] { dialogs_.Answer(mrOk, typed); }), mrOk);
    EXPECT_EQ(Names(), (std::vector<std::string>{"anim.gif", "frames.tif.gif"}));
    EXPECT_EQ(DetectFileType(typed + ".gif", false), ioGIF);

    OpenThreeFrames();
    std::string offered;
    EXPECT_EQ(RunModal([this] { editor_->btnsaveas->Click(); },
                       [&] {
                           dialogs_.Answer(mrOk, typed).AnswerForm(mrCancel, [&](TCustomForm* Form) {
                               offered = static_cast<TdlgOverwrite*>(Form)->edtnewext->GetText();
                           });
                       }),
              mrCancel);
    EXPECT_EQ(offered, "gif");
    EXPECT_TRUE(saveErrors_.empty());
}

// Saved over the GIF it loaded, the editor names what that would lose of it first: its comments
// for the whole animation, the other frames and the comments for one frame saved over it. Cancel
// and a cancelled offer of another name write nothing; No writes it, and after "Save as.." or
// "Save frame" onto it that question is the only one asked of it (no overwrite question besides).
TEST_F(FrameEditorTest, SavingOverTheLoadedFileAsksWhatItWouldLose) {
    if (!HaveOracleTools({"gifsicle"})) GTEST_SKIP() << "needs gifsicle to give the GIF a comment";
    WriteGIF(gif_, 3, 100, 50, {10, 20, 30});
    ASSERT_EQ(RunTool("gifsicle -b --comment hello '" + gif_ + "'").Status, 0);
    ASSERT_TRUE(editor_->LoadFile(gif_));
    const std::string original = ReadAll(gif_);

    EXPECT_EQ(RunModal([this] { editor_->btnsave->Click(); }, [this] { dialogs_.Answer(mrCancel); }), mrCancel);
    EXPECT_EQ(LastMessage(), UnkeptContentQuestion(gif_, {"comments"}, "the frame editor"));
    EXPECT_EQ(ReadAll(gif_), original);

    dialogs_.Clear();
    dialogs_.Answer(mrOk, gif_).Answer(mrYes).Answer(mrCancel);
    editor_->btnSaveFrame->Click();
    ASSERT_EQ(dialogs_.Requests().size(), 3u);
    EXPECT_EQ(dialogs_.Requests()[1].Text,
              UnkeptContentQuestion(gif_, {"2 more frames", "comments"}, "the frame editor"));
    EXPECT_EQ(dialogs_.Requests()[2].Value, dir_ + "anim_2.gif");
    EXPECT_EQ(ReadAll(gif_), original);
    EXPECT_EQ(Names(), std::vector<std::string>{"anim.gif"});

    dialogs_.Clear();
    EXPECT_EQ(RunModal([this] { editor_->btnsave->Click(); }, [this] { dialogs_.Answer(mrNo); }), mrOk);
    EXPECT_EQ(GifsicleInfo(gif_).Sizes.size(), 3u);
    EXPECT_EQ(RunTool("gifsicle --info '" + gif_ + "'").Output.find("comment"), std::string::npos);

    ASSERT_EQ(RunTool("gifsicle -b --comment hello '" + gif_ + "'").Status, 0);
    ASSERT_TRUE(editor_->LoadFile(gif_));
    dialogs_.Clear();
    EXPECT_EQ(RunModal([this] { editor_->btnsaveas->Click(); }, [this] { dialogs_.Answer(mrOk, gif_).Answer(mrNo); }),
              mrOk);
    // The editor, the save dialog and the question.
    ASSERT_EQ(dialogs_.Requests().size(), 3u);
    EXPECT_EQ(dialogs_.Requests()[2].Text, UnkeptContentQuestion(gif_, {"comments"}, "the frame editor"));
    EXPECT_EQ(GifsicleInfo(gif_).Sizes.size(), 3u);
    EXPECT_EQ(RunTool("gifsicle --info '" + gif_ + "'").Output.find("comment"), std::string::npos);

    ASSERT_TRUE(editor_->LoadFile(gif_));
    ASSERT_EQ(View()->GetSelectedImage(), 0);
    dialogs_.Clear();
    dialogs_.Answer(mrOk, gif_).Answer(mrNo);
    editor_->btnSaveFrame->Click();
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].Text, UnkeptContentQuestion(gif_, {"2 more frames"}, "the frame editor"));
    EXPECT_EQ(GifsicleInfo(gif_).Sizes.size(), 1u);
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// Files that do not load leave an empty view and LoadFile false; a good file loads after them.
TEST_F(FrameEditorTest, FilesThatDoNotLoadLeaveAnEmptyView) {
    WriteGIF(gif_, 3, 100, 50, {10, 20, 30});
    const std::string whole = ReadAll(gif_);
    std::ofstream(dir_ + "cut.gif", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(dir_ + "text.gif", std::ios::binary) << "GIF89a but not really";
    avitest::TAvi avi;
    avi.Format = avitest::BitmapInfo(16, 8, 24, AviFourCC("XVID"));
    avi.Frames = {avitest::TBytes(64, 1), avitest::TBytes(64, 2)};
    const avitest::TBytes clip = avitest::Build(avi);
    std::ofstream(dir_ + "codec.avi", std::ios::binary)
        .write(reinterpret_cast<const char*>(clip.data()), std::streamsize(clip.size()));
    const struct {
        const char* Name;
        bool AVI;
    } cases[] = {{"cut.gif", false}, {"text.gif", false}, {"gone.gif", false}, {"codec.avi", true}, {"gone.avi", true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(editor_->LoadFile(gif_));
        EXPECT_FALSE(editor_->LoadFile(dir_ + c.Name)) << c.Name;
        EXPECT_EQ(View()->ImageCount(), 0) << c.Name;
        EXPECT_EQ(View()->GetSelectedImage(), -1) << c.Name;
        EXPECT_EQ(editor_->GetAVIMode(), c.AVI) << c.Name;
    }
    EXPECT_TRUE(editor_->LoadFile(gif_));
    EXPECT_EQ(View()->ImageCount(), 3);
}

// AVI clips open as the viewer with only its controls, one cell for each frame ffprobe counts,
// and a saved frame equal to ffmpeg's (exact for stored and run-length pixels, close for JPEG).
TEST_F(FrameEditorTest, AVIClipsOpenAsViewerWithFFmpegsFrames) {
    if (!HaveOracleTools({"ffmpeg", "ffprobe", "convert"})) GTEST_SKIP() << "needs ffmpeg, ffprobe and ImageMagick";
    // The run-length clip by hand (ffmpeg writes none): 24 x 10, 4 frames of 16 colours.
    const std::string rle = dir_ + "rle.avi";
    {
        std::vector<TImgRGB> palette;
        for (Integer i = 0; i < 16; ++i) palette.push_back(ImgRGB(Byte(i * 16), Byte(255 - i * 16), Byte(i * 7)));
        avitest::TAvi avi;
        avi.Format = avitest::BitmapInfo(24, 10, 8, BI_RLE8, palette);
        for (Integer f = 0; f < 4; ++f) {
            avitest::TBytes data;
            for (Integer row = 0; row < 10; ++row) {
                for (Integer x = 0; x < 24; x += 6) data.insert(data.end(), {6, Byte((x / 6 + row + f) % 16)});
                data.insert(data.end(), {0, 0});
            }
            data.insert(data.end(), {0, 1});
            avi.Frames.push_back(data);
        }
        const avitest::TBytes bytes = avitest::Build(avi);
        std::ofstream(rle, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const struct {
        const char* Name;
        const char* Options;  // "" for the hand-made clip
        double MinPSNR;  // 0: exact
    } cases[] = {{"raw.avi", "-c:v rawvideo -pix_fmt bgr24", 0},
                 {"pal8.avi", "-c:v rawvideo -pix_fmt pal8", 0},
                 {"mjpeg.avi", "-c:v mjpeg -pix_fmt yuvj422p -q:v 3", 30},
                 {"rle.avi", "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir_ + c.Name;
        if (*c.Options) {
            ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=5 -frames:v 6 " +
                              std::string(c.Options) + " '" + file + "' 2>&1")
                          .Status,
                      0);
        }
        const std::string counted =
            RunTool(
                "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of "
                "csv=p=0 '" +
                file + "'")
                .Output;
        ASSERT_TRUE(editor_->LoadFile(file));
        EXPECT_EQ(editor_->GetCaption(), "AVI Frame Viewer");
        EXPECT_TRUE(editor_->pnlAVI->GetVisible());
        EXPECT_FALSE(editor_->pnlGIF->GetVisible());
        EXPECT_FALSE(editor_->pnlGIFSave->GetVisible());
        EXPECT_EQ(View()->ImageCount(), std::atoi(counted.c_str()));

        const std::string png = file + ".png";
        View()->SetSelectedImage(2);
        dialogs_.Answer(mrOk, png);
        editor_->btnsaveframe_avi->Click();
        oracle::TImage ours, theirs;
        ASSERT_TRUE(oracle::Magick(png, ours));
        ASSERT_TRUE(oracle::RunPNM("ffmpeg -v error -i '" + file +
                                       "' -vf 'select=eq(n\\,2)' -sws_flags accurate_rnd+full_chroma_int -frames:v 1 "
                                       "-f image2pipe -c:v ppm -",
                                   theirs));
        if (c.MinPSNR == 0) {
            EXPECT_EQ(ours, theirs);
        } else {
            ASSERT_EQ(ours.RGB.size(), theirs.RGB.size());
            double sum = 0;
            for (size_t i = 0; i < ours.RGB.size(); ++i) sum += std::pow(double(ours.RGB[i]) - theirs.RGB[i], 2);
            const double psnr = sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(ours.RGB.size())));
            EXPECT_GE(psnr, c.MinPSNR);
        }
    }
    // The viewer's own controls: copy, save frame, thumbnail, zoom and close.
    std::vector<std::string> shown;
    for (Integer i = 0; i < editor_->pnlAVI->GetControlCount(); ++i)
        if (editor_->pnlAVI->GetControl(i)->GetVisible()) shown.push_back(editor_->pnlAVI->GetControl(i)->GetName());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"btnFrameAsThumb", "btnclose_avi", "btncopyframe_avi",
                                               "btnsaveframe_avi", "cmbzoom_avi", "lblzoom_avi"}));
    editor_->cmbzoom_avi->SetItemIndex(2);
    editor_->cmbzoom_avi->OnChange(editor_->cmbzoom_avi);
    EXPECT_EQ(View()->GetThumbWidth(), 72);
    EXPECT_EQ(View()->GetThumbHeight(), 30);
    Clipboard()->Clear();
    editor_->btncopyframe_avi->Click();
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    editor_->btnFrameAsThumb->Click();
    EXPECT_EQ(thumbs_, std::vector<std::string>{rle});
}

// A save onto a full disk: the test program runs itself again with a small private tmpfs mounted
// before the toolkit starts; skipped where the system refuses the namespace.
const char* const kDiskVariable = "LUMORA_FRAME_EDITOR_DISK";

class FrameEditorFullDisk : public FrameEditorTest {};

TEST_F(FrameEditorFullDisk, ASaveOntoAFullDiskKeepsTheOldGIFAndTheEditorOpen) {
    if (std::getenv(kDiskVariable)) LUMORA_CHILD_CASE_ONLY() << "the child on the full disk";
    const auto ran = RunTestsWithTmpfs(dir_ + "disk", 128, "FrameEditorFullDisk.Child*", 1, kDiskVariable);
    if (!ran) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_TRUE(*ran);
}

TEST_F(FrameEditorFullDisk, ChildOnTheFullDisk) {
    const char* disk = std::getenv(kDiskVariable);
    if (!disk) LUMORA_CHILD_CASE_ONLY() << "runs inside the full-disk check";
    const std::string folder = IncludeTrailingPathDelimiter(disk);
    const std::string gif = folder + "anim.gif";
    WriteGIF(gif, 3, 100, 50, {10, 20, 30});
    ASSERT_TRUE(editor_->LoadFile(gif));
    const std::string before = ReadAll(gif);
    // The rest of the disk filled.
    {
        const int fd = ::open((folder + "fill").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        for (size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) == ssize_t(size)) {}
        ::close(fd);
    }
    editor_->btnAppendFrame->Click();
    EXPECT_EQ(RunModal([this] { editor_->btnsave->Click(); }), mrCancel);
    EXPECT_EQ(saveErrors_, std::vector<std::string>{gif});
    EXPECT_EQ(ReadAll(gif), before);
    EXPECT_EQ(View()->ImageCount(), 4);

    const std::string other = folder + "other.gif";
    EXPECT_EQ(RunModal([this] { editor_->btnsaveas->Click(); }, [&] { dialogs_.Answer(mrOk, other); }), mrCancel);
    EXPECT_EQ(saveErrors_, (std::vector<std::string>{gif, other}));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"anim.gif", "fill"}));
    EXPECT_EQ(View()->ImageCount(), 4);
}

}  // namespace
