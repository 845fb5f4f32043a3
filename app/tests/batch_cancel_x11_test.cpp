// A batch conversion stopped through its progress window, checked on a real X server under
// openbox: the progress window stands above the modal Batch Conversion dialog and takes the click
// on its Cancel, the question it asks stands above it, and the run stops between two files and
// says how many it converted; those are on disk, and no further one. One file is held, as a slow
// disk holds it, until the run has stopped. Skipped when the tools are missing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/program_x11.h"
#include "catalogue/batch_workers.h"
#include "dbgrid/db_grid.h"
#include "dialogs/batch_conversion.h"
#include "dialogs/insert_info.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/testing/skips.h"
#include "framework/window_backend.h"

namespace {

const char* const kBatchCancelChild = "LUMORA_BATCH_CANCEL_X11_CHILD";

using programx11::ActiveWindow;
using programx11::NameOf;
using programx11::StackedAbove;

class BatchCancelX11 : public ProgramX11 {};

// The real dialogs, the texts of the message boxes kept.
class TRecordedDialogs : public TDialogService {
public:
    Integer MessageDlg(const TDialogRequest& Request) override {
        Texts.push_back(Request.Text);
        return TDialogService::MessageDlg(Request);
    }
    std::vector<std::string> Texts;
};

TCustomForm* ShownForm(const std::string& ClassName) {
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
        TCustomForm* form = Screen->GetCustomForm(i);
        if (form->ClassName() == ClassName && form->GetVisible()) return form;
    }
    return nullptr;
}

}  // namespace

TEST(BatchCancelOnX11, TheProgressWindowStandsAboveTheBatchDialogAndItsCancelStopsTheRunSayingWhatWasDone) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo") || !x11check::HaveTool("xprop"))
        GTEST_SKIP() << "xvfb-run, xdotool or xprop is missing";
    x11check::RunChildOnDisplay("BatchCancelX11", kBatchCancelChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(BatchCancelX11, ChildOnTheDisplay) {
    if (!std::getenv(kBatchCancelChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Many/";
    ASSERT_TRUE(ForceDirectories(folder));
    constexpr int kFiles = 40, kHeld = 20;
    auto name = [](int I) { return std::string("p") + (I < 10 ? "0" : "") + std::to_string(I); };
    for (int i = 0; i < kFiles; ++i) programx11::WritePicture(folder + name(i) + ".png", 24, 16);
    ShowIn(folder, name(0) + ".png");
    frmMain->FileGrid->SelectAll();
    Settle();
    ASSERT_EQ(frmMain->FileGrid->GetSelectedCount(), kFiles);
    // The files in the order the run takes them, the list's.
    std::vector<std::string> order;
    for (Integer i = 0, n = frmMain->GridControl->PrepareSelectedList(); i < n; ++i) {
        TFileRecord rec;
        frmMain->GridControl->GetListFileRecord(i, rec);
        order.push_back(rec.Name);
    }
    ASSERT_EQ(order.size(), size_t(kFiles));

    TRecordedDialogs dialogs;
    TDialogService* scripted = SetDialogService(&dialogs);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 100000, mrCancel);
    // The held file waits until the run has stopped (or, should the check fail, a minute).
    std::atomic<bool> release{false};
    auto convert = [&release](TImgFunctions* Img, TBatchResult& Result) {
        if (Result.Job.Item == kHeld)
            for (int i = 0; i < 6000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ConvertBatchFile(Img, Result);
    };
    TCustomForm* batch = nullptr;
    TCustomForm* progress = nullptr;
    programx11::TUserScript user({
        {"the batch dialog shows",
         [&] {
             batch = dynamic_cast<TdlgBatchConversion*>(lumora_detail::ModalForm());
             return batch && programx11::Viewable(batch);
         },
         [&] {
             auto* d = static_cast<TdlgBatchConversion*>(batch);
             d->Converter = convert;
             TStrings* items = d->FilterComboBox1->GetItems();
             for (Integer i = 0; i < items->GetCount(); ++i)
                 if (items->Get(i).find("(*.bmp)") != std::string::npos) d->FilterComboBox1->SetItemIndex(i);
             d->rdbAddPrefix->SetChecked(true);
             d->edtAddPrefix->SetText("Conv_");
             x11check::Click(d->BitBtn4);
         }},
        {"the progress window shows, the run at the held file",
         [&] {
             progress = ShownForm("Tdlginsertinfo");
             return progress && programx11::Viewable(progress) &&
                    FileExists(folder + "Conv_" + ChangeFileExt(order[kHeld - 1], ".bmp"));
         },
         [&] {
             EXPECT_TRUE(StackedAbove(x11check::WindowId(progress), x11check::WindowId(batch)))
                 << "the progress window stands under the batch dialog";
             x11check::Click(static_cast<Tdlginsertinfo*>(progress)->AfterStartCancel);
         }},
        {"the question asks", [&] { return Application->ModalLevel() > 1 && NameOf(ActiveWindow()) == "Confirm"; },
         [&] {
             EXPECT_TRUE(StackedAbove(ActiveWindow(), x11check::WindowId(progress)))
                 << "the question stands under the progress window";
             x11check::XDoTool("key alt+y");
         }},
        {"the run says what it did",
         [&] { return Application->ModalLevel() > 1 && NameOf(ActiveWindow()) == "Information"; },
         [&] {
             release = true;
             x11check::XDoTool("key Return");
         }},
    });
    ChooseFromMenuBar("Image", {"Batch Conversion.."});
    EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; }, 180000)) << user.Waiting();
    release = true;
    guard.SetEnabled(false);
    SetDialogService(scripted);
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_EQ(dialogs.Texts.back(), "Processing was cancelled!  Files converted before it: " + std::to_string(kHeld) +
                                        " of " + std::to_string(kFiles) + ".");
    for (int i = 0; i < kFiles; ++i) {
        const std::string& file = order[size_t(i)];
        EXPECT_EQ(FileExists(folder + "Conv_" + ChangeFileExt(file, ".bmp")), i < kHeld) << file;
    }
    Settle();
    Close();
}
