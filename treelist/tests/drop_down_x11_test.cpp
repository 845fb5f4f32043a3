// The calendar and the calculator pad on a real X server: the test program runs itself again on a
// virtual 1024 x 768 display (xvfb-run) with the xcb platform, where each drops down below an
// editor, and above it at the bottom of the screen, as xwininfo sees the windows, and xdotool
// types into them. Skipped when those tools are missing (scripts/packages/treelist.txt installs
// them).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "components/tests/x11_check.h"
#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"
#include "treelist/inplace_popup_edits.h"
#include "treelist/tests/button_editor_fixture.h"

using x11check::ServerRect;

namespace {

const char* const kDropDownChild = "LUMORA_DROP_DOWN_X11_CHILD";

class TPickingDateEdit : public TgxInplaceDateEdit {
    LUMORA_CLASS(TPickingDateEdit, TgxInplaceDateEdit)
public:
    explicit TPickingDateEdit(TComponent* AOwner) : TgxInplaceDateEdit(AOwner) {}
    void PopupDateSelected(TObject*) override {
        SetText(DateText(GetCalendar()->GetSelectionStart()));
        SetModified(true);
    }
};

// Types Keys (xdotool key names) into the window that has the X input focus, while the loop runs.
void Type(const std::string& Keys) {
    ASSERT_EQ(std::system(("xdotool key --delay 60 " + Keys + " >/dev/null 2>&1 &").c_str()), 0);
}

}  // namespace

TEST(DropDownEditorsOnX11, CalendarAndPadDropBelowOrAboveAndTakeTypedKeys) {
    for (const char* tool : {"xvfb-run", "xwininfo", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildOnDisplay("DropDownEditorsX11", kDropDownChild);
}

// Runs on the virtual display only.
TEST(DropDownEditorsX11, ChildOnTheDisplay) {
    if (!std::getenv(kDropDownChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    uitest::Start();
    const TFormatSettings saved = FormatSettings;
    FormatSettings = TFormatSettings::English();
    auto* form = new TForm(nullptr);
    form->SetCaption("Editors");
    form->SetBounds(100, 60, 400, 120);
    auto* host = new TButtonHost(form);
    host->SetParent(form);
    host->SetAlign(alClient);
    auto* date = new TPickingDateEdit(host);
    auto* number = new TgxInplaceCalcEdit(host);
    for (TgxInplaceEdit* e : {static_cast<TgxInplaceEdit*>(date), static_cast<TgxInplaceEdit*>(number)}) {
        e->SetContainer(host);
        e->SetParent(host);
    }
    uitest::ShowForm(form);
    // No window manager runs: the form takes the X input focus itself.
    ASSERT_EQ(
        std::system(("timeout 60 xdotool windowfocus --sync " + x11check::WindowId(form) + " >/dev/null 2>&1").c_str()),
        0);
    auto open = [&](TgxInplaceEdit* Editor, const std::string& Text, Integer Top) {
        host->Text = Text;
        Editor->LoadContainerSettings();
        Editor->ShowEditorAt(TRect{10, Top, 140, Top + 20});
        uitest::ProcessEvents();
    };
    const TRect screen{0, 0, 1024, 768};
    EXPECT_EQ(Screen->GetWorkAreaRect(), screen);

    for (bool atBottom : {false, true}) {
        SCOPED_TRACE(atBottom ? "at the bottom" : "at the top");
        if (atBottom) form->SetBounds(100, 768 - 130, 400, 120);
        uitest::ProcessEvents();

        // F4 drops the window, which stands below the editor or above it; Keys then go to it.
        auto dropAndType = [&](TgxInplaceDropDownEdit* Editor, const std::string& Text, Integer Top,
                               const std::string& Keys) {
            open(Editor, Text, Top);
            ASSERT_TRUE(Editor->Focused());
            Type("F4");
            ASSERT_TRUE(uitest::WaitUntil([&] { return Editor->GetDroppedDown(); }));
            auto* dropped = static_cast<TgxInplacePopupControl*>(Editor->GetDropDownWindow());
            const TRect editorRect = ServerRect(Editor), droppedRect = ServerRect(dropped);
            EXPECT_EQ(droppedRect.Left, editorRect.Left);
            EXPECT_EQ(atBottom ? droppedRect.Bottom : droppedRect.Top, atBottom ? editorRect.Top : editorRect.Bottom);
            Type(Keys);
            EXPECT_TRUE(uitest::WaitUntil([&] { return !dropped->IsPoppedUp(); }));
        };
        dropAndType(date, "2/14/2024", 10, "Right Down Return");
        EXPECT_EQ(date->GetText(), "02/22/2024");
        dropAndType(number, "12", 40, "plus 3 Return");
        EXPECT_EQ(number->GetText(), "15");
        date->HideEditWindow();
        number->HideEditWindow();
    }
    form->Free();
    uitest::ProcessEvents();
    FormatSettings = saved;
}
