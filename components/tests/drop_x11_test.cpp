// Files between the program and another one on a real X server: the test program runs itself again
// on a virtual display (xvfb-run, the xcb platform); a GTK 3 window (gtk_drop_peer.py, run by
// /usr/bin/python3) stands for the other program. xdotool drags with the X server's pointer both
// ways, and xclip reads the file list put on the clipboard. Names with blanks, "%", "#" and
// non-ASCII letters must arrive as they left. A drag told in the X protocol by a program that
// takes the selection its files are read through late (xdnd_source.py, python3-xlib) is taken once
// they can be read. Skipped when the tools are missing (scripts/packages/drag-drop.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "components/drop_source.h"
#include "components/drop_target.h"
#include "components/tests/gtk_peer.h"
#include "components/tests/x11_check.h"
#include "framework/drop_files.h"
#include "framework/forms.h"
#include "framework/testing/skips.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"

namespace {

const char* const kDropChild = "LUMORA_DROP_X11_CHILD";
const char* const kLateChildVariable = "LUMORA_LATE_DROP_X11_CHILD";

class DropX11 : public ScratchFolderTest {};
class LateSelectionDropX11 : public ScratchFolderTest {};

bool HaveXlib() {
    return testtools::RunTool("/usr/bin/python3 -c 'import Xlib.display' 2>&1").Status == 0;
}

}  // namespace

TEST(DropOnX11, FilesTravelBothWaysWithAGtkProgramAndThroughTheClipboard) {
    for (const char* tool : {"xvfb-run", "xdotool", "xclip"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!gtkpeer::Available()) GTEST_SKIP() << "python3-gi with GTK 3 is not installed";
    x11check::RunChildOnDisplay("DropX11", kDropChild, false, "1024x768x24", gtkpeer::kDragLog);
}

// Runs on the virtual display (1024 x 768) only.
TEST_F(DropX11, ChildOnTheDisplay) {
    if (!std::getenv(kDropChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    uitest::Start();
    std::vector<std::string> files;
    for (const char* name : {"a b.jpg", "100% #1.png", "été ü.txt"}) {
        files.push_back(dir_ + name);
        std::ofstream(files.back()) << name;
    }
    auto* form = new TForm(nullptr);
    form->SetCaption("Lumora drops");
    form->SetBounds(40, 40, 300, 300);
    auto* source = new TDropFileSource(form);
    source->SetDragtypes({dtCopy, dtMove, dtLink});
    for (const std::string& f : files) source->GetFiles()->Add(f);
    auto* target = new TDropFileTarget(form);
    std::vector<std::string> dropped;
    target->OnDrop = [&](TObject*, TDragType, TPoint) {
        for (Integer i = 0; i < target->GetFiles()->GetCount(); ++i) dropped.push_back(target->GetFiles()->Get(i));
    };
    Integer result = -1;
    form->OnMouseMove = [&](TObject*, TShiftState Shift, Integer, Integer) {
        if (Shift.Contains(ssLeft) && result == -1) {
            result = -2;
            result = source->Execute();
        }
    };
    uitest::ShowForm(form);
    ASSERT_TRUE(uitest::WaitUntil([&] { return IsWindowVisible(form); }));
    const TPoint inside = form->ClientToScreen({150, 150});
    // The drags start once the X server shows the window there.
    ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(form), [&] { return inside; }));

    // The clipboard: file managers paste the copied files, other programs read the URI list.
    ASSERT_TRUE(source->CopyToClipboard());
    {
        gtkpeer::TBackground targets("xclip -selection clipboard -o -t TARGETS 2>&1");
        ASSERT_TRUE(uitest::WaitUntil([&] { return targets.Done(); }, 10000));
        EXPECT_TRUE(targets.Has("text/uri-list")) << targets.Text();
        EXPECT_TRUE(targets.Has("x-special/gnome-copied-files")) << targets.Text();
    }
    {
        gtkpeer::TBackground list("xclip -selection clipboard -o -t text/uri-list 2>&1");
        ASSERT_TRUE(uitest::WaitUntil([&] { return list.Done(); }, 10000));
        std::vector<std::string> paths;
        EXPECT_TRUE(ReadUriList(list.Text(), paths)) << list.Text();
        EXPECT_EQ(paths, files);
    }
    {
        gtkpeer::TBackground copied("xclip -selection clipboard -o -t x-special/gnome-copied-files 2>&1");
        ASSERT_TRUE(uitest::WaitUntil([&] { return copied.Done(); }, 10000));
        std::vector<std::string> paths;
        bool cut = true;
        std::string text = copied.Text();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        EXPECT_TRUE(ReadGnomeCopiedFiles(text, paths, cut)) << text;
        EXPECT_FALSE(cut);
        EXPECT_EQ(paths, files);
    }

    // Out of the program into the GTK window.
    {
        gtkpeer::TBackground peer(gtkpeer::Peer() + " target 500 60 2>&1");
        ASSERT_TRUE(uitest::WaitUntil([&] { return peer.Has("READY") || peer.Done(); }, 20000)) << peer.Text();
        ASSERT_FALSE(peer.Done()) << peer.Text();
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(form), [&] { return inside; }));
        gtkpeer::TDrag drag(inside, {600, 160}, [&] { return peer.Has("OVER"); });
        ASSERT_TRUE(uitest::WaitUntil([&] { return drag.Done(); }, gtkpeer::TDrag::kMilliseconds)) << peer.Text();
        EXPECT_EQ(drag.Failure(), "") << peer.Text();
        ASSERT_TRUE(uitest::WaitUntil([&] { return result >= 0 && peer.Has("END"); })) << "result " << result << "\n"
                                                                                       << peer.Text();
        EXPECT_EQ(result, 0);
        std::vector<std::string> lines = peer.Lines();
        auto drop = std::find(lines.begin(), lines.end(), "DROP copy");
        ASSERT_NE(drop, lines.end()) << peer.Text();
        EXPECT_EQ(std::vector<std::string>(drop + 1, drop + 1 + std::min<std::ptrdiff_t>(3, lines.end() - drop - 1)),
                  files);
        ASSERT_TRUE(uitest::WaitUntil([&] { return peer.Done(); }, 20000));
    }

    // From the GTK window into the program: the list reads back as the program's file list.
    target->Register(form);
    {
        gtkpeer::TBackground peer(gtkpeer::Peer() + " source 500 60 " + gtkpeer::Quoted(files[0]) + " " + gtkpeer::Quoted(files[1]) + " " +
                         gtkpeer::Quoted(files[2]) + " 2>&1");
        ASSERT_TRUE(uitest::WaitUntil([&] { return peer.Has("READY") || peer.Done(); }, 20000)) << peer.Text();
        ASSERT_FALSE(peer.Done()) << peer.Text();
        ASSERT_TRUE(x11check::PointAt(peer.After("WINDOW "), [] { return TPoint{600, 160}; })) << peer.Text();
        gtkpeer::TDrag drag({600, 160}, inside, [&] { return peer.Has("TAKEN"); });
        ASSERT_TRUE(uitest::WaitUntil([&] { return drag.Done(); }, gtkpeer::TDrag::kMilliseconds)) << peer.Text();
        EXPECT_EQ(drag.Failure(), "") << peer.Text();
        ASSERT_TRUE(uitest::WaitUntil([&] { return !dropped.empty() && peer.Done(); })) << peer.Text();
        EXPECT_EQ(dropped, files);
        EXPECT_TRUE(peer.Has("DONE copy")) << peer.Text();
    }
    form->Free();
}

TEST(DropOnX11, FilesWhoseListCannotBeReadWhenTheDragComesAreTakenOnceItCanBe) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!HaveXlib()) GTEST_SKIP() << "python3-xlib is not installed";
    x11check::RunChildOnDisplay("LateSelectionDropX11", kLateChildVariable, false, "1024x768x24", gtkpeer::kDragLog);
}

// Runs on the virtual display (1024 x 768) only. The other program points at the window before
// anybody can read its files (it owns the selection they are read through only once the window
// has answered): the first answer is a refusal, the next point, once the files can be read, is
// taken, and the drop brings the files.
TEST_F(LateSelectionDropX11, ChildOnTheDisplay) {
    if (!std::getenv(kLateChildVariable)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    uitest::Start();
    const std::vector<std::string> files{dir_ + "a b.jpg", dir_ + "100% #1.png"};
    for (const std::string& f : files) std::ofstream(f) << f;
    auto* form = new TForm(nullptr);
    form->SetCaption("Lumora drops");
    form->SetBounds(40, 40, 300, 300);
    auto* target = new TDropFileTarget(form);
    std::vector<std::string> dropped;
    target->OnDrop = [&](TObject*, TDragType, TPoint) {
        for (Integer i = 0; i < target->GetFiles()->GetCount(); ++i) dropped.push_back(target->GetFiles()->Get(i));
    };
    uitest::ShowForm(form);
    target->Register(form);
    const TPoint inside = form->ClientToScreen({150, 150});
    ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(form), [&] { return inside; }));
    const char* sourceDir = std::getenv("LUMORA_TEST_SOURCE_DIR");
    gtkpeer::TBackground drag("/usr/bin/python3 " + std::string(sourceDir ? sourceDir : ".") +
                              "/components/tests/xdnd_source.py " + x11check::TopLevelId(form) + " " +
                              std::to_string(inside.X) + " " + std::to_string(inside.Y) + " " +
                              gtkpeer::Quoted(files[0]) + " " + gtkpeer::Quoted(files[1]) + " 2>&1");
    ASSERT_TRUE(uitest::WaitUntil([&] { return drag.Done(); }, 90000)) << drag.Text();
    EXPECT_EQ(drag.Lines(), (std::vector<std::string>{"STATUS 0 none", "OWNER", "STATUS 1 XdndActionCopy",
                                                      "FINISHED 1 XdndActionCopy"}));
    EXPECT_EQ(dropped, files);
    form->Free();
}
