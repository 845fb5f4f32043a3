// Batch conversion on a started program: names and formats of the converted files (read back
// with ImageMagick's identify), quarter turns and flips equal to ImageMagick's, the resize rules,
// the overwrite protocol and the original kept unless a checked save under another name
// replaced it, non-image files, the selection alone converted in the same order with one worker
// as with several, and a save that fails on a full disk (simulated, and on a real full tmpfs).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/tests/program_test.h"
#include "catalogue/batch_workers.h"
#include "catalogue/img_functions.h"
#include "catalogue/save_over.h"
#include "dialogs/batch_conversion.h"
#include "dialogs/overwrite.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/imago_io.h"
#include "platform/file_copy.h"
#include "platform/tests/file_fixture.h"

namespace {

using testtools::RunTool;

bool HaveImageMagick() { return RunTool("command -v identify >/dev/null && command -v convert >/dev/null").Status == 0; }

TEST(BatchRules, TargetSizesFollowTheResizeChoice) {
    struct Case {
        TBatchResize Resize;
        Integer RW, RH;
        bool Keep;
        Integer W, H, NewW, NewH;
    } cases[] = {
        {brNone, 0, 0, true, 400, 300, 400, 300},
        {brPercent, 50, 10, true, 400, 300, 200, 150},  // the height follows the width
        {brPercent, 50, 10, false, 400, 300, 200, 30},
        {brPercent, 50, 50, true, 5, 3, 2, 2},  // 2.5 and 1.5 round to even
        {brDimensions, 1024, 768, true, 400, 300, 1024, 768},
        {brDimensions, 1024, 768, true, 3000, 1000, 1024, 341},
        {brDimensions, 1024, 768, false, 3000, 1000, 1024, 768},
    };
    for (const Case& c : cases) {
        TBatchOperations ops;
        ops.Resize = c.Resize;
        ops.ResizeWidth = c.RW;
        ops.ResizeHeight = c.RH;
        ops.KeepAspect = c.Keep;
        Integer w = 0, h = 0;
        BatchTargetSize(ops, c.W, c.H, w, h);
        EXPECT_EQ(w, c.NewW) << c.W << "x" << c.H << " " << c.RW;
        EXPECT_EQ(h, c.NewH) << c.W << "x" << c.H << " " << c.RW;
    }
}

TEST(BatchRules, TargetNamesFollowTheNameChoice) {
    using D = TdlgBatchConversion;
    EXPECT_EQ(D::TargetName("/p/photo.jpg", ".png", D::nmAddPrefix, "", "Conv_"), "/p/Conv_photo.png");
    EXPECT_EQ(D::TargetName("/p/photo.jpg", ".jpg", D::nmOverwrite, "", ""), "/p/photo.jpg");
    EXPECT_EQ(D::TargetName("/p/photo.jpg", ".tif", D::nmSaveToDir, "/q", ""), "/q/photo.tif");
    EXPECT_EQ(D::TargetName("/p/a.b.jpg", ".gif", D::nmSaveToDir, "/q/", ""), "/q/a.b.gif");
}

class BatchTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        RunOnce();
        StoreFormats("*.jpg;*.png;*.bmp;", "*.txt;");
    }
    void TearDown() override {
        SetFileCopyIOForTesting({});
        ProgramFolderTest::TearDown();
    }

    // A picture of W x H whose colour changes smoothly along both sides, saved under Name.
    void Picture(const std::string& Name, Integer W, Integer H) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(W, H);
        for (Integer y = 0; y < H; ++y)
            for (Integer x = 0; x < W; ++x)
                bitmap.GetCanvas()->SetPixels(x, y, TColor((x * 255 / W) | ((y * 255 / H) << 8) | (((x + 2 * y) * 255 / (W + 2 * H)) << 16)));
        TImgFunctions img(nullptr);
        ASSERT_TRUE(img.SaveBitmapToFile(&bitmap, folder_ + Name, false, false, 90));
    }
    // Runs the batch command with the dialog set up by Setup; Then queues the answers to the
    // questions that follow (by default OK to the one message at the end).
    void Convert(std::function<void(TdlgBatchConversion*)> Setup, std::function<void()> Then = nullptr,
                 Integer Workers = 0) {
        dialogs_.AnswerForm(mrOk, [Setup, Workers](TCustomForm* Form) {
            auto* d = dynamic_cast<TdlgBatchConversion*>(Form);
            ASSERT_NE(d, nullptr);
            d->WorkerCount = Workers;
            if (Setup) Setup(d);
            d->BitBtn4Click(d->BitBtn4);
        });
        if (Then)
            Then();
        else
            dialogs_.Answer(mrOk);
        frmMain->actBatchConversion->Execute();
    }
    static void ChooseFormat(TdlgBatchConversion* D, const std::string& Ext) {
        TStrings* items = D->FilterComboBox1->GetItems();
        for (Integer i = 0; i < items->GetCount(); ++i)
            if (items->Get(i).find("(*" + Ext + ")") != std::string::npos) D->FilterComboBox1->SetItemIndex(i);
        ASSERT_EQ(D->ChosenExtension(), Ext);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }
    static std::string Identify(const std::string& File) {
        return Trim(RunTool("identify -format '%m %wx%h' '" + File + "' 2>/dev/null").Output);
    }
};

TEST_F(BatchTest, APrefixAndAFormatMakeANewFileAndTheOriginalGoesOnlyWhenAsked) {
    Picture("photo.jpg", 40, 30);
    StartInFolder();
    Select({"photo.jpg"});
    Convert([](TdlgBatchConversion* d) { ChooseFormat(d, ".png"); });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TdlgBatchConversion",
                                                 "Processing has been completed!  Files converted: 1 of 1."}));
    EXPECT_TRUE(FileExists(folder_ + "photo.jpg"));
    if (LUMORA_PART_NEEDS(HaveImageMagick(), "ImageMagick")) {
        EXPECT_EQ(Identify(folder_ + "Conv_photo.png"), "PNG 40x30");
    }
    // The folder is listed again with the new file.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Conv_photo.png", "photo.jpg"}));

    // With "Delete Original Image" the JPEG goes; the PNG there is overwritten.
    DeleteFile(folder_ + "Conv_photo.png");
    Select({"photo.jpg"});
    dialogs_.Clear();
    Convert([](TdlgBatchConversion* d) {
        ChooseFormat(d, ".bmp");
        d->chkDeleteOriginal->SetChecked(true);
    });
    EXPECT_FALSE(FileExists(folder_ + "photo.jpg"));
    if (LUMORA_PART_NEEDS(HaveImageMagick(), "ImageMagick")) {
        EXPECT_EQ(Identify(folder_ + "Conv_photo.bmp"), "BMP3 40x30");
    }
}

TEST_F(BatchTest, OverwritingTheCurrentFileAsksAboutItAndNeverDeletesIt) {
    Picture("photo.jpg", 40, 30);
    StartInFolder();
    Select({"photo.jpg"});
    const std::string before = ReadFile(folder_ + "photo.jpg");
    // The JPEG quality is asked for the run.
    frmMain->Settings.UseDefaultJPEGComp = false;
    Convert(
        [](TdlgBatchConversion* d) {
            ChooseFormat(d, ".jpg");
            d->rdbOverwriteFile->SetChecked(true);
            d->chkDeleteOriginal->SetChecked(true);
            d->rdbTransformFlipHorz->SetChecked(true);
        },
        [this] {
            dialogs_.AnswerForm(mrOk);  // the JPEG quality
            dialogs_.AnswerForm(mrYes, [this](TCustomForm* Form) {
                auto* d = dynamic_cast<TdlgOverwrite*>(Form);
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->edtCopiedfilename->GetText(), folder_ + "photo.jpg");
            });
            dialogs_.Answer(mrOk);
        });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TdlgBatchConversion", "TdlgJPEG", "TdlgOverwrite",
                                                 "Processing has been completed!  Files converted: 1 of 1."}));
    ASSERT_TRUE(FileExists(folder_ + "photo.jpg"));
    EXPECT_NE(ReadFile(folder_ + "photo.jpg"), before);
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"photo.jpg"});
}

// Converted over its own file, a file that holds what the writer loses (a TIFF's other pages) is
// asked about first: Cancel ends the run with the file as it was, Yes writes the converted picture
// beside it under a numbered name of the kind written, No writes it over the file, that question
// the only one asked of it (no overwrite question besides).
TEST_F(BatchTest, ConvertingOverItsOwnFileAsksWhatItWouldLose) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is needed";
    StoreFormats("*.jpg;*.png;*.bmp;*.tif;", "*.txt;");
    const std::string pages = folder_ + "pages.tif";
    ASSERT_EQ(RunTool("convert -size 8x6 xc:red xc:green xc:blue '" + pages + "'").Status, 0);
    const std::string before = ReadFile(pages);
    StartInFolder();
    Select({"pages.tif"});
    // ImageMagick's TIFF holds a white point and primaries too, which no save keeps.
    const std::string question = UnkeptContentQuestion(pages, {"2 more pages", "2 other tags"}, "batch conversion");
    auto overwrite = [](TdlgBatchConversion* d) {
        ChooseFormat(d, ".tif");
        d->rdbOverwriteFile->SetChecked(true);
        d->rdbTransformFlipHorz->SetChecked(true);
    };
    Convert(overwrite, [this] { dialogs_.Answer(mrCancel).Answer(mrOk); });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TdlgBatchConversion", question,
                                                 "Processing has been completed!  Files converted: 0 of 1."}));
    EXPECT_EQ(ReadFile(pages), before);

    dialogs_.Clear();
    Convert(overwrite, [this] { dialogs_.Answer(mrYes).Answer(mrOk); });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TdlgBatchConversion", question,
                                                 "Processing has been completed!  Files converted: 1 of 1."}));
    EXPECT_EQ(ReadFile(pages), before);
    EXPECT_EQ(Trim(RunTool("identify -format '%m %wx%h\n' '" + folder_ + "pages_2.tif'").Output), "TIFF 8x6");

    dialogs_.Clear();
    Convert(overwrite, [this] { dialogs_.Answer(mrNo).Answer(mrOk); });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"TdlgBatchConversion", question,
                                                 "Processing has been completed!  Files converted: 1 of 1."}));
    EXPECT_EQ(Trim(RunTool("identify -format '%m %wx%h\n' '" + pages + "'").Output), "TIFF 8x6");
}

TEST_F(BatchTest, QuarterTurnsAndFlipsEqualImageMagicks) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is needed";
    Picture("p.png", 37, 23);
    StartInFolder();
    struct Case {
        const char* Prefix;
        std::function<void(TdlgBatchConversion*)> Choose;
        const char* Convert;
    } cases[] = {
        {"R90_", [](TdlgBatchConversion* d) { d->rdbTransformRotate->SetChecked(true); }, "-rotate 90"},
        {"R270_",
         [](TdlgBatchConversion* d) {
             d->rdbTransformRotate->SetChecked(true);
             d->spnRotateValue->SetValue(270);
         },
         "-rotate 270"},
        {"H_", [](TdlgBatchConversion* d) { d->rdbTransformFlipHorz->SetChecked(true); }, "-flop"},
        {"V_", [](TdlgBatchConversion* d) { d->rdbTransformFlipVert->SetChecked(true); }, "-flip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Convert);
        Select({"p.png"});
        dialogs_.Clear();
        Convert([&c](TdlgBatchConversion* d) {
            ChooseFormat(d, ".png");
            d->edtAddPrefix->SetText(c.Prefix);
            c.Choose(d);
        });
        const std::string ours = folder_ + c.Prefix + "p.png", theirs = dir_ + "theirs.png";
        RunTool("convert '" + folder_ + "p.png' " + c.Convert + " '" + theirs + "'");
        EXPECT_EQ(Trim(RunTool("compare -metric AE '" + ours + "' '" + theirs + "' null: 2>&1").Output), "0");
    }
}

TEST_F(BatchTest, ResizingFitsTheBoxAndStaysNearImageMagicksLanczos) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is needed";
    Picture("small.png", 400, 300);
    Picture("wide.png", 600, 200);
    StartInFolder();
    Select({"small.png", "wide.png"});
    Convert([](TdlgBatchConversion* d) {
        ChooseFormat(d, ".png");
        d->rdbResizeDimensions->SetChecked(true);
        d->spnResizeWidth->SetValue(1024);
        d->spnResizeHeight->SetValue(768);
    });
    EXPECT_EQ(Identify(folder_ + "Conv_small.png"), "PNG 1024x768");
    EXPECT_EQ(Identify(folder_ + "Conv_wide.png"), "PNG 1024x341");
    RunTool("convert '" + folder_ + "small.png' -filter Lanczos -resize 1024x768 '" + dir_ + "theirs.png'");
    const double psnr = std::atof(
        RunTool("compare -metric PSNR '" + folder_ + "Conv_small.png' '" + dir_ + "theirs.png' null: 2>&1").Output.c_str());
    EXPECT_GT(psnr, 30.0);
}

TEST_F(BatchTest, NonImageFilesAreSkippedAndTold) {
    Picture("a.png", 20, 10);
    Picture("b.png", 20, 10);
    Picture("c.png", 20, 10);
    Make(folder_ + "notes.txt", "text");
    StartInFolder();
    Select({"a.png", "b.png", "c.png", "notes.txt"});
    Convert([](TdlgBatchConversion* d) { ChooseFormat(d, ".gif"); });
    EXPECT_EQ(Texts().back(),
              "Processing has been completed!  Files converted: 3 of 3.\r\n\r\nSome non-image files were "
              "encountered and were not processed!.");
    for (const char* name : {"Conv_a.gif", "Conv_b.gif", "Conv_c.gif"}) EXPECT_TRUE(FileExists(folder_ + name));
    EXPECT_FALSE(FileExists(folder_ + "Conv_notes.gif"));
}

// A clash renamed in the overwrite dialog keeps the extension of the kind written (TIFF from a
// PNG); a text file named .jpg and a cut JPEG each fail with their reader's cause, and the end
// counts them.
TEST_F(BatchTest, ARenamedClashKeepsTheOutputsKindAndTheEndNamesEachFailureWithItsCause) {
    Picture("a.png", 40, 30);
    Picture("b.jpg", 40, 30);
    Picture("c_cut.jpg", 200, 150);
    const std::string whole = ReadFile(folder_ + "c_cut.jpg");
    Make(folder_ + "c_cut.jpg", whole.substr(0, whole.size() / 2));
    Make(folder_ + "d_notes.jpg", "These are notes, not a picture.\n");
    ASSERT_TRUE(ForceDirectories(dir_ + "out"));
    Make(dir_ + "out/a.tif", "old");
    StartInFolder();
    Select({"a.png", "b.jpg", "c_cut.jpg", "d_notes.jpg"});
    // The questions come in the list's order.
    const std::map<std::string, std::string> causes = {{"c_cut.jpg", "The file ends before the picture does."},
                                                       {"d_notes.jpg", "This file is not a JPEG file."}};
    std::vector<std::string> expected = {"TdlgBatchConversion"};
    std::string notConverted;
    for (const std::string& name : SelectedInListOrder()) {
        if (name == "a.png") expected.push_back("TdlgOverwrite");
        if (!causes.count(name)) continue;
        expected.push_back("An error was encountered processing the file, " + folder_ + name + ".  " + causes.at(name) +
                           "  Do you want to continue processing?");
        notConverted += "\r\n" + folder_ + name + ": " + causes.at(name);
    }
    expected.push_back("Processing has been completed!  Files converted: 2 of 4.\r\n\r\nNot converted:" + notConverted);
    Convert(
        [this](TdlgBatchConversion* d) {
            ChooseFormat(d, ".tif");
            d->rdbSaveToDir->SetChecked(true);
            d->edtSaveDir->SetText(dir_ + "out");
        },
        [&] {
            for (size_t i = 1; i + 1 < expected.size(); ++i) {
                if (expected[i] != "TdlgOverwrite") {
                    dialogs_.Answer(mrYes);  // go on after the failure
                    continue;
                }
                dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
                    auto* d = dynamic_cast<TdlgOverwrite*>(Form);
                    ASSERT_NE(d, nullptr);
                    EXPECT_EQ(d->edtnewname->GetText(), "Copy of a");
                    EXPECT_EQ(d->edtnewext->GetText(), "tif");
                    d->chkrename->SetChecked(true);
                    d->OKbtnClick(d->OKbtn);
                });
            }
            dialogs_.Answer(mrOk);  // the end
        });
    EXPECT_EQ(Texts(), expected);
    std::vector<std::string> made;
    for (auto& e : std::filesystem::directory_iterator(dir_ + "out")) made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"Copy of a.tif", "a.tif", "b.tif"}));
    EXPECT_EQ(ReadFile(dir_ + "out/a.tif"), "old");
    // What the renamed file holds is what its name says.
    EXPECT_EQ(DetectFileType(dir_ + "out/Copy of a.tif", false), ioTIFF);
    if (LUMORA_PART_NEEDS(HaveImageMagick(), "ImageMagick")) {
        EXPECT_EQ(Identify(dir_ + "out/Copy of a.tif"), "TIFF 40x30");
    }
}

TEST_F(BatchTest, ThreeOfTenConvertAloneAndInTheSameOrderWithOneWorkerOrMany) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("f" + std::to_string(i) + ".jpg");
        Picture(names.back(), 60 + i, 40);
    }
    StartInFolder();
    std::vector<std::vector<std::string>> runs;
    for (Integer workers : {1, 4}) {
        SCOPED_TRACE(workers);
        std::filesystem::remove_all(dir_ + "out");
        Select({"f7.jpg", "f2.jpg", "f4.jpg"});
        dialogs_.Clear();
        // Each new file clashes with one there: the overwrite questions come in the list's order.
        ASSERT_TRUE(ForceDirectories(dir_ + "out"));
        for (const char* name : {"f2.png", "f4.png", "f7.png"}) Make(dir_ + "out/" + name, "old");
        std::vector<std::string> asked;
        const std::vector<std::string> listed = SelectedInListOrder();
        Convert(
            [this](TdlgBatchConversion* d) {
                ChooseFormat(d, ".png");
                d->rdbSaveToDir->SetChecked(true);
                d->edtSaveDir->SetText(dir_ + "out");
                d->rdbTransformRotate->SetChecked(true);
            },
            [&] {
                for (int i = 0; i < 3; ++i)
                    dialogs_.AnswerForm(mrYes, [&asked](TCustomForm* Form) {
                        asked.push_back(static_cast<TdlgOverwrite*>(Form)->edtCopiedfilename->GetText());
                    });
                dialogs_.Answer(mrOk);
            },
            workers);
        std::vector<std::string> order;
        for (const std::string& name : listed) order.push_back(folder_ + name);
        EXPECT_EQ(asked, order);
        std::vector<std::string> made;
        for (auto& e : std::filesystem::directory_iterator(dir_ + "out")) made.push_back(e.path().filename().string());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, (std::vector<std::string>{"f2.png", "f4.png", "f7.png"}));
        if (LUMORA_PART_NEEDS(HaveImageMagick(), "ImageMagick")) {
        EXPECT_EQ(Identify(dir_ + "out/f7.png"), "PNG 40x67");
    }
        runs.push_back(asked);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(BatchTest, ASaveThatFailsOnAFullDiskKeepsTheOriginal) {
    Picture("photo.jpg", 40, 30);
    StartInFolder();
    Select({"photo.jpg"});
    const std::string before = ReadFile(folder_ + "photo.jpg");
    // Every write finds the disk full.
    SetFileCopyIOForTesting({nullptr, [](int, const void*, unsigned long) -> long {
                                 errno = ENOSPC;
                                 return -1;
                             }});
    Convert(
        [](TdlgBatchConversion* d) {
            ChooseFormat(d, ".png");
            d->chkDeleteOriginal->SetChecked(true);
        },
        [this] {
            dialogs_.Answer(mrOk);  // the save error
            dialogs_.Answer(mrOk);  // completed
        });
    SetFileCopyIOForTesting({});
    ASSERT_GE(Texts().size(), 2u);
    EXPECT_EQ(ReadFile(folder_ + "photo.jpg"), before);
    EXPECT_FALSE(FileExists(folder_ + "Conv_photo.png"));
    EXPECT_EQ(Texts().back(), "Processing has been completed!  Files converted: 0 of 1.\r\n\r\nNot converted:\r\n" +
                                  folder_ + "photo.jpg: The file " + folder_ +
                                  "Conv_photo.png could not be saved.  No space left on device.");
}

// Cancel at the save error of a full disk stops the run: the error names the full disk, and
// the end says that the run stopped and how far it came, not that it completed.
TEST_F(BatchTest, ARunStoppedAtAFullDiskSaysItStopped) {
    Picture("a.jpg", 40, 30);
    Picture("b.jpg", 40, 30);
    StartInFolder();
    Select({"a.jpg", "b.jpg"});
    SetFileCopyIOForTesting({nullptr, [](int, const void*, unsigned long) -> long {
                                 errno = ENOSPC;
                                 return -1;
                             }});
    Convert([](TdlgBatchConversion* d) { ChooseFormat(d, ".png"); },
            [this] {
                dialogs_.Answer(mrCancel);  // the save error
                dialogs_.Answer(mrOk);  // the end
            });
    SetFileCopyIOForTesting({});
    const std::string first = SelectedInListOrder()[0];
    const std::string written = folder_ + "Conv_" + ChangeFileExt(first, ".png");
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{
                  "TdlgBatchConversion",
                  "An error was encountered saving the file, " + written + "!  No space left on device.",
                  "Processing was stopped after an error!  Files converted before it: 0 "
                  "of 2.\r\n\r\nNot converted:\r\n" +
                      folder_ + first + ": The file " + written + " could not be saved.  No space left on device."}));
    EXPECT_FALSE(FileExists(folder_ + "Conv_a.png"));
    EXPECT_FALSE(FileExists(folder_ + "Conv_b.png"));
}

// A real full file system. The test program runs again with a private tmpfs mounted before the
// toolkit starts (a forked copy of a program whose toolkit runs cannot go on); that child puts the
// photograph on the tmpfs, fills it, converts onto it and reports what the tmpfs holds afterwards.
constexpr const char* kFullTmpfs = "LUMORA_BATCH_FULL_TMPFS";

TEST_F(BatchTest, ASaveOntoARealFullTmpfsKeepsTheOriginalAndLeavesNothing) {
    Picture("photo.jpg", 300, 200);
    ASSERT_TRUE(ForceDirectories(dir_ + "report"));
    const auto ran = RunTestsWithTmpfs(dir_ + "full/", 256, "BatchOnFullTmpfs.*", 1, kFullTmpfs);
    if (!ran) GTEST_SKIP() << "the system refuses a private tmpfs";
    EXPECT_TRUE(*ran);
    const std::string original = ReadFile(folder_ + "photo.jpg"), after = ReadFile(dir_ + "report/photo.jpg");
    ASSERT_FALSE(after.empty()) << "the child reported nothing";
    EXPECT_TRUE(after == original) << "the original changed";
    // No pending file is left beside the original or in the target folder.
    EXPECT_EQ(ReadFile(dir_ + "report/names"), "Photos/\nPhotos/photo.jpg\nfiller\nout/\n");
}

// The child of the test above; skipped everywhere else.
class BatchOnFullTmpfs : public BatchTest {
protected:
    void SetUp() override {
        if (!std::getenv(kFullTmpfs)) LUMORA_CHILD_CASE_ONLY() << "runs inside BatchTest.ASaveOntoARealFullTmpfs...";
        BatchTest::SetUp();
    }
    void TearDown() override {
        if (std::getenv(kFullTmpfs)) BatchTest::TearDown();
    }
};

TEST_F(BatchOnFullTmpfs, ConvertsOntoTheFullTmpfs) {
    const std::string disk = IncludeTrailingPathDelimiter(std::getenv(kFullTmpfs));
    const std::string outside = ExtractFilePath(ExcludeTrailingPathDelimiter(disk));
    folder_ = disk + "Photos/";
    ASSERT_TRUE(ForceDirectories(folder_));
    ASSERT_TRUE(ForceDirectories(disk + "out"));
    ASSERT_TRUE(CopyFileVerified(outside + "Photos/photo.jpg", folder_ + "photo.jpg"));
    const std::string original = ReadFile(folder_ + "photo.jpg");
    // What room is left goes to a filler.
    EXPECT_TRUE(FillDiskWith(disk + "filler"));

    StartInFolder();
    const std::string error = "An error was encountered saving the file, ";
    struct Case {
        const char* Name;
        std::function<void(TdlgBatchConversion*)> Setup;
        std::string Target;
    } cases[] = {
        {"Overwrite Current File",
         [](TdlgBatchConversion* d) {
             ChooseFormat(d, ".jpg");
             d->rdbOverwriteFile->SetChecked(true);
             d->rdbTransformFlipHorz->SetChecked(true);
         },
         folder_ + "photo.jpg"},
        {"a folder on the tmpfs, the original to be deleted",
         [&disk](TdlgBatchConversion* d) {
             ChooseFormat(d, ".png");
             d->rdbSaveToDir->SetChecked(true);
             d->edtSaveDir->SetText(disk + "out");
             d->chkDeleteOriginal->SetChecked(true);
         },
         disk + "out/photo.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Select({"photo.jpg"});
        dialogs_.Clear();
        Convert(c.Setup, [this] {
            dialogs_.Answer(mrOk);  // the save error
            dialogs_.Answer(mrOk);  // completed
        });
        const std::vector<std::string> texts = Texts();
        ASSERT_EQ(texts.size(), 3u);
        // The file, and the system's cause.
        EXPECT_EQ(texts[1], error + c.Target + "!  No space left on device.");
        EXPECT_EQ(texts[2], "Processing has been completed!  Files converted: 0 of 1.\r\n\r\nNot converted:\r\n" +
                                folder_ + "photo.jpg: The file " + c.Target +
                                " could not be saved.  No space left on device.");
        EXPECT_TRUE(ReadFile(folder_ + "photo.jpg") == original) << "the original changed";
    }

    // The report: the original as it is now, and every name on the tmpfs.
    ASSERT_TRUE(CopyFileVerified(folder_ + "photo.jpg", outside + "report/photo.jpg"));
    std::vector<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(disk))
        names.push_back(std::filesystem::relative(e.path(), disk).string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += name + "\n";
    Make(outside + "report/names", listing);
}

}  // namespace
