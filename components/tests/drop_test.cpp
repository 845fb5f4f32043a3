// Dragging files out (TDropFileSource) and accepting dropped files (TDropFileTarget).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "components/drop_source.h"
#include "components/drop_target.h"
#include "framework/byte_order.h"
#include "framework/drop_files.h"
#include "framework/exceptions.h"
#include "framework/forms.h"
#include "framework/std_controls.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "platform/shell_namespace.h"

namespace {

// A data object that hands out one fixed CF_HDROP block.
class TBlockData : public TInterfacedObject, public IDataObject {
    LUMORA_CLASS(TBlockData, TInterfacedObject)
public:
    // Answers only CF_HDROP and leaves the other methods unimplemented, so the target gets its
    // files through QueryGetData and GetData alone.
    explicit TBlockData(std::vector<uint8_t> Block) : FBlock(std::move(Block)) {}
    HRESULT GetData(const FORMATETC& F, STGMEDIUM& M) override {
        if (QueryGetData(F) != S_OK) return DV_E_FORMATETC;
        // The medium holds a handle from GlobalAllocBytes over the block and no release object, so
        // the caller frees it with ReleaseStgMedium.
        M = STGMEDIUM{TYMED_HGLOBAL, GlobalAllocBytes(FBlock.data(), FBlock.size()), nullptr};
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
    HRESULT QueryGetData(const FORMATETC& F) override { return F.cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC&) override { return E_NOTIMPL; }
    HRESULT SetData(const FORMATETC&, STGMEDIUM&, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(const FORMATETC&, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::vector<uint8_t> FBlock;
};

// Copies the list out, since the target empties its own once the drop is over.
std::vector<std::string> Lines(TStrings* S) {
    std::vector<std::string> v;
    for (Integer i = 0; i < S->GetCount(); ++i) v.push_back(S->Get(i));
    return v;
}

class DnDTest : public ScratchFolderTest {
protected:
    // uitest::Start comes before any form is made. Target and source are owned by the form and are
    // freed with it.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        Form = new TForm(nullptr);
        Form->SetBounds(100, 100, 300, 200);
        Target = new TDropFileTarget(Form);
        Source = new TDropFileSource(Form);
    }
    void TearDown() override {
        // The drag loop hook is static, so it is cleared before the next test. ProcessEvents then
        // runs what freeing the form left queued, before the scratch folder is removed.
        SetDragLoopForTesting(nullptr);
        Form->Free();
        uitest::ProcessEvents();
        ScratchFolderTest::TearDown();
    }
    // dir_ ends with a separator, so Name is appended directly; each file gets one byte of
    // content.
    std::string Make(const std::string& Name) {
        std::ofstream(dir_ + Name) << "x";
        return dir_ + Name;
    }
    // The target's events, with the files it holds at each.
    void Record() {
        // Each entry records how many files the target held at that moment, which shows whether
        // the list was read at enter or only at the drop.
        Target->OnEnter = [this](TObject*, TPoint) {
            Log.push_back("enter " + std::to_string(Target->GetFiles()->GetCount()));
        };
        Target->OnDragOver = [this](TObject*, TPoint) {
            Log.push_back("over " + std::to_string(Target->GetFiles()->GetCount()));
        };
        Target->OnLeave = [this](TObject*) { Log.push_back("leave"); };
        Target->OnDrop = [this](TObject*, TDragType T, TPoint) {
            Log.push_back("drop " + std::to_string(int(T)) + " " + std::to_string(Target->GetFiles()->GetCount()));
            Dropped = Lines(Target->GetFiles());
        };
    }
    TForm* Form = nullptr;
    TDropFileTarget* Target = nullptr;
    TDropFileSource* Source = nullptr;
    std::vector<std::string> Log;
    std::vector<std::string> Dropped;
};

}  // namespace

// Traced from the table: with all three types, no key gives copy, Shift gives move, Shift and
// Control give link, and Control alone gives copy. A wanted type the target lacks falls back to
// copy when copy is held; Shift and Control with copy and move give copy, not move. With no types
// the result is none. The result then meets what the source allows.
TEST_F(DnDTest, EffectsFollowTheKeysTheDragTypesAndWhatTheSourceAllows) {
    const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct Case {
        TDragTypes Types;
        DWORD Keys;
        DWORD Allowed;
        DWORD Effect;
    };
    const Case cases[] = {
        {{dtCopy, dtMove, dtLink}, 0, all, DROPEFFECT_COPY},
        {{dtCopy, dtMove, dtLink}, MK_SHIFT, all, DROPEFFECT_MOVE},
        {{dtCopy, dtMove, dtLink}, MK_SHIFT | MK_CONTROL, all, DROPEFFECT_LINK},
        {{dtCopy, dtMove, dtLink}, MK_CONTROL, all, DROPEFFECT_COPY},
        {{dtCopy}, MK_SHIFT, all, DROPEFFECT_COPY},
        {{dtCopy, dtMove}, MK_SHIFT | MK_CONTROL, all, DROPEFFECT_COPY},
        {{dtMove, dtLink}, 0, all, DROPEFFECT_MOVE},
        {{}, MK_SHIFT, all, DROPEFFECT_NONE},
        // A move the source does not allow becomes a copy; nothing both allow is nothing.
        {{dtCopy, dtMove, dtLink}, MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {{dtMove}, 0, DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        Target->SetDragtypes(c.Types);
        // The effect goes in as what the source allows and comes out as what the target would
        // take.
        DWORD effect = c.Allowed;
        EXPECT_EQ(Target->DragOver(c.Keys, POINTL{}, &effect), S_OK);
        EXPECT_EQ(effect, c.Effect) << c.Types.Bits() << " keys " << c.Keys << " allowed " << c.Allowed;
    }
    Target->SetDragtypes({dtCopy, dtMove, dtLink});
    // OnGetDropEffect receives the effect already worked out and may replace it: without Control
    // it is set to link, and with Control the computed copy stays.
    Target->OnGetDropEffect = [](TObject*, Integer Keys, Integer& Effect) {
        if (!(Keys & MK_CONTROL)) Effect = DROPEFFECT_LINK;
    };
    EXPECT_EQ(Target->GetValidDropEffect(0), DROPEFFECT_LINK);
    EXPECT_EQ(Target->GetValidDropEffect(MK_CONTROL), DROPEFFECT_COPY);
}

TEST_F(DnDTest, FilesAreReadAtTheDropOrAtEnterAndOtherDragsAreRefusedUnentered) {
    Record();
    uitest::ShowForm(Form);
    Target->Register(Form);
    const std::vector<std::string> files = {"/tmp/a b.jpg", "/tmp/ü%#.png"};

    // With Shift the drop is a move, and the files are read only at the drop. Enter and over
    // therefore see none, OnDrop sees both with the move type logged as 1, and the list is empty
    // again afterwards.
    EXPECT_EQ(uitest::DropFiles(Form, 20, 20, files, {ssShift}), DROPEFFECT_MOVE);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter 0", "over 0", "drop 1 2"}));
    EXPECT_EQ(Dropped, files);
    EXPECT_EQ(Target->GetFiles()->GetCount(), 0);

    Log.clear();
    // Reading at enter fills the list before OnEnter, and Leave empties it without a drop.
    Target->SetGetDataOnEnter(true);
    {
        uitest::TForeignDrag drag(uitest::FileDragOffer(files));
        EXPECT_EQ(drag.MoveTo(Form, 20, 20), DROPEFFECT_COPY);
        drag.Leave();
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"enter 2", "over 2", "leave"}));
    EXPECT_EQ(Target->GetFiles()->GetCount(), 0);

    // Text, a list naming another machine's file, a damaged list: no drop cursor and no OnEnter.
    Log.clear();
    // The three offers are plain text, a file URI naming a host other than this machine, and a
    // list whose escape "%2" is cut short.
    std::vector<TDragOffer> others(3);
    others[0].Set("text/plain", "just text");
    others[1].Set("text/uri-list", "file://elsewhere.example/tmp/a\r\n");
    others[2].Set("text/uri-list", "file:///tmp/a%2\r\n");
    for (const TDragOffer& offer : others) {
        SCOPED_TRACE(offer.Formats[0].second);
        uitest::TForeignDrag drag(offer);
        EXPECT_EQ(drag.MoveTo(Form, 20, 20), DROPEFFECT_NONE);
        EXPECT_EQ(drag.Drop(), DROPEFFECT_NONE);
    }
    EXPECT_TRUE(Log.empty()) << Log[0];
}

TEST_F(DnDTest, WideAndAnsiBlocksAreBothRead) {
    Record();
    // One name outside ASCII and one outside the Basic Multilingual Plane must read back from both
    // the wide and the narrow block.
    const std::vector<std::string> files = {"/tmp/\u00e9t\u00e9 1.jpg", "/tmp/\U0001F600"};
    for (bool wide : {false, true}) {
        Dropped.clear();
        auto* data = new TBlockData(WriteDropFiles(files, wide));
        // AddRef takes the count to 1. After DragEnter and Drop it is 1 again, so the target has
        // released every reference it took.
        data->AddRef();
        DWORD effect = DROPEFFECT_COPY;
        EXPECT_EQ(Target->DragEnter(data, 0, POINTL{1, 2}, &effect), S_OK);
        EXPECT_EQ(Target->Drop(data, 0, POINTL{1, 2}, &effect), S_OK);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        EXPECT_EQ(Dropped, files) << wide;
        EXPECT_EQ(data->GetRefCount(), 1);
        data->Release();
    }
}

// A control takes one target; a second one is refused with an Exception naming the control and
// stays unregistered.
TEST_F(DnDTest, RegistrationFollowsOneControlAndRefusesATakenWindow) {
    auto* other = new TDropFileTarget(Form);
    auto* panel = new TPanel(Form);
    panel->SetName("PanelOne");
    panel->SetParent(Form);
    panel->SetBounds(0, 0, 100, 100);
    uitest::ShowForm(Form);

    Target->Register(panel);
    EXPECT_TRUE(Target->GetRegistered());
    try {
        other->Register(panel);
        ADD_FAILURE() << "a second target was registered";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Failed to Register PanelOne");
    }
    EXPECT_FALSE(other->GetRegistered());
    EXPECT_EQ(other->GetRegisteredControl(), nullptr);
    EXPECT_EQ(DropTargetOf(panel), static_cast<IDropTarget*>(Target));

    // Another control: the first is let go.
    Target->Register(Form);
    // Registering the target elsewhere releases the panel, so the other target can take it.
    EXPECT_EQ(DropTargetOf(panel), nullptr);
    other->Register(panel);
    EXPECT_EQ(DropTargetOf(panel), static_cast<IDropTarget*>(other));

    // The control goes: so does the registration.
    panel->Free();
    // Freeing the control clears the registration, and a later Unregister does not throw.
    EXPECT_FALSE(other->GetRegistered());
    EXPECT_EQ(other->GetRegisteredControl(), nullptr);
    EXPECT_NO_THROW(other->Unregister());
}

TEST_F(DnDTest, ASourceOffersItsFilesAndReportsHowTheDropEnded) {
    const std::vector<std::string> files = {Make("a b.jpg"), Make("ü#1.png")};
    for (const std::string& f : files) Source->GetFiles()->Add(f);
    Source->SetDragtypes({dtCopy, dtMove, dtLink});
    std::vector<std::string> drops;
    Source->OnDrop = [&](TObject*, TDragType T, bool& Continue) {
        drops.push_back(std::to_string(int(T)));
        Continue = false;  // too late between programs
    };

    // The drag lands on a target of the program's own, as another program would get it.
    Record();
    uitest::ShowForm(Form);
    Target->Register(Form);
    TDragOffer seen;
    // The hook replaces the drag loop: it gets the offer the source built and returns the effect
    // the receiving side took, here through a foreign drag onto the form with Shift held.
    SetDragLoopForTesting([&](const TDragOffer& Offer) {
        seen = Offer;
        uitest::TForeignDrag drag(Offer);
        drag.MoveTo(Form, 10, 10, {ssShift});
        return drag.Drop({ssShift});
    });
    // A move answers 1, fires OnDrop once with the move type and leaves the move as the current
    // effect. The offer carries the files as a URI list and the item list format under its MIME
    // type.
    EXPECT_EQ(Source->Execute(), 1);
    EXPECT_EQ(Dropped, files);
    EXPECT_EQ(drops, std::vector<std::string>{"1"});
    ASSERT_NE(seen.Find("text/uri-list"), nullptr);
    EXPECT_EQ(*seen.Find("text/uri-list"), WriteUriList(files));
    EXPECT_NE(seen.Find(MimeTypeOfClipboardFormat(DropClipboardFormats().IDList)), nullptr);
    EXPECT_EQ(Source->GetCurrentEffect(), DROPEFFECT_MOVE);

    // Esc, a refused drop, an effect the drag types do not hold: 3 and no OnDrop.
    drops.clear();
    for (DWORD taken : {DROPEFFECT_NONE, DROPEFFECT_LINK}) {
        Source->SetDragtypes({dtCopy, dtMove});
        SetDragLoopForTesting([&](const TDragOffer&) { return taken; });
        EXPECT_EQ(Source->Execute(), 3);
    }
    EXPECT_TRUE(drops.empty());
    // A copy that the drag types hold answers 0.
    SetDragLoopForTesting([](const TDragOffer&) { return DROPEFFECT_COPY; });
    EXPECT_EQ(Source->Execute(), 0);

    // Without files every format is offered but none renders.
    Source->GetFiles()->Clear();
    // With no files QueryGetData still accepts CF_HDROP, but every format fails at GetData,
    // Execute answers 5 and nothing reaches the clipboard.
    EXPECT_EQ(Source->QueryGetData(FORMATETC{CF_HDROP}), S_OK);
    STGMEDIUM m;
    for (UINT f : {CF_HDROP, DropClipboardFormats().IDList, DropClipboardFormats().PreferredDropEffect})
        EXPECT_EQ(Source->GetData(FORMATETC{f}, m), E_UNEXPECTED);
    EXPECT_EQ(Source->Execute(), 5);
    EXPECT_FALSE(Source->CopyToClipboard());
}

TEST_F(DnDTest, TheItemListArrayHoldsTheFirstFoldersFilesOnly) {
    const std::string a = Make("a.jpg"), b = Make("b c.jpg");
    ASSERT_TRUE(CreateDir(dir_ + "sub"));
    const std::string elsewhere = Make("sub/a.jpg");
    const UINT idlist = DropClipboardFormats().IDList;
    Source->GetFiles()->Add(a);
    Source->GetFiles()->Add(b);
    STGMEDIUM m;
    ASSERT_EQ(Source->GetData(FORMATETC{idlist}, m), S_OK);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(m.hGlobal));
    std::vector<uint8_t> block(bytes, bytes + GlobalSize(m.hGlobal));
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    ASSERT_GE(block.size(), 16u);
    // The block begins with the item count, 2, then count + 1 offsets of four bytes each: the
    // folder's list right after the 16-byte header, then each file's list.
    EXPECT_EQ(LoadLE32(block.data()), 2u);
    EXPECT_EQ(LoadLE32(block.data() + 4), 16u);
    // The folder's list, then each file's one step.
    TItemIDList folder;
    ASSERT_TRUE(TShellFolder::Desktop()->ParseDisplayName(ExcludeTrailingPathDelimiter(dir_), folder));
    // Reads one item list from an offset. Each step is a 16-bit size that counts its own two
    // bytes, followed by size - 2 bytes, and a zero size ends the list; "a.jpg" is one step of
    // size 7.
    auto stepsAt = [&](uint32_t offset) {
        std::vector<std::string> steps;
        for (size_t p = offset; p + 2 <= block.size();) {
            const uint16_t size = LoadLE16(block.data() + p);
            if (size == 0) break;
            steps.emplace_back(reinterpret_cast<const char*>(block.data() + p + 2), size - 2);
            p += size;
        }
        return steps;
    };
    EXPECT_EQ(stepsAt(16), folder);
    EXPECT_EQ(stepsAt(LoadLE32(block.data() + 8)), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(stepsAt(LoadLE32(block.data() + 12)), std::vector<std::string>{"b c.jpg"});

    // A file of another folder fails the item lists only, even with a namesake in the first.
    Source->GetFiles()->Add(elsewhere);
    // A file outside the first file's folder makes the item list array fail, while CF_HDROP still
    // lists every file.
    EXPECT_EQ(Source->GetData(FORMATETC{idlist}, m), E_OUTOFMEMORY);
    ASSERT_EQ(Source->GetData(FORMATETC{CF_HDROP}, m), S_OK);
    std::vector<std::string> listed;
    ReadDropFiles(static_cast<const uint8_t*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal), listed);
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    EXPECT_EQ(listed, (std::vector<std::string>{a, b, elsewhere}));

    // The format list as the data object enumerates it.
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(Source->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC f[4];
    ULONG n = 0;
    // Asking for four of the three formats gives three and S_FALSE; the third is the preferred
    // drop effect.
    EXPECT_EQ(formats->Next(4, f, &n), S_FALSE);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(f[2].cfFormat, DropClipboardFormats().PreferredDropEffect);
    // Skip, Reset and Clone keep their place in the list.
    EXPECT_EQ(formats->Reset(), S_OK);
    EXPECT_EQ(formats->Skip(1), S_OK);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(formats->Clone(&clone), S_OK);
    // From position 1 only two formats are left, so skipping three answers S_FALSE at the end, and
    // Next finds none.
    EXPECT_EQ(formats->Skip(3), S_FALSE);
    EXPECT_EQ(formats->Next(1, f, &n), S_FALSE);
    EXPECT_EQ(n, 0u);
    // The clone was taken at position 1 and keeps it, giving the second format, the item list.
    EXPECT_EQ(clone->Next(1, f, &n), S_OK);
    EXPECT_EQ(f[0].cfFormat, DropClipboardFormats().IDList);
    clone->Release();
    formats->Release();
    // Only formats to get are enumerated; setting is unsupported and any other direction value is
    // refused.
    EXPECT_EQ(Source->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
    EXPECT_EQ(Source->EnumFormatEtc(3, &formats), E_INVALIDARG);
}

// A blank and a "%" in the names test the escaping of the copied-files text, written as a copy
// rather than a cut. The CF_HDROP block put beside it reads back to the same paths.
TEST_F(DnDTest, CopyToClipboardPutsTheFilesThereForFileManagers) {
    const std::vector<std::string> files = {Make("one two.png"), Make("100%.txt")};
    for (const std::string& f : files) Source->GetFiles()->Add(f);
    ASSERT_TRUE(Source->CopyToClipboard());
    std::vector<uint8_t> copied = Clipboard()->GetAsBytes(RegisterClipboardFormat("x-special/gnome-copied-files"));
    EXPECT_EQ(std::string(copied.begin(), copied.end()), WriteGnomeCopiedFiles(files, false));
    std::vector<uint8_t> block = Clipboard()->GetAsBytes(CF_HDROP);
    std::vector<std::string> back;
    ASSERT_TRUE(ReadDropFiles(block.data(), block.size(), back));
    EXPECT_EQ(back, files);
}
