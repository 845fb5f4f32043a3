// Drop targets on windows: one per window, kept across a new window, found through the parents,
// and fed with the files other programs drag over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/drop_files.h"
#include "framework/edit_controls.h"
#include "framework/ole.h"
#include "framework/tests/window_fixture.h"

namespace {

// Logs what it hears, with the files of the data object it was given.
class TRecordingTarget : public TInterfacedObject, public IDropTarget {
    LUMORA_CLASS(TRecordingTarget, TInterfacedObject)
public:
    // Log points at the fixture's vector and is not owned. Tag prefixes each entry so that calls
    // to different targets can be told apart in one shared log.
    explicit TRecordingTarget(std::vector<std::string>* Log, std::string Tag) : FLog(Log), FTag(std::move(Tag)) {}
    // The effect given back from enter, over and drop alike. The tests change it between moves to
    // see how the drag reacts.
    DWORD Answer = DROPEFFECT_COPY;
    // Returned from DragEnter only, so a target can refuse the visit while DragOver still answers
    // S_OK.
    HRESULT EnterResult = S_OK;
    // Refuses a drag whose data object holds no file list, as a file target does.
    bool NeedsFiles = false;
    // Set by Note on each enter, over or drop. The point is stored as received, and the tests
    // compare it with screen coordinates.
    POINTL LastPoint;
    DWORD LastKeys = 0;
    DWORD LastAllowed = 0;

    HRESULT DragEnter(IDataObject* Data, DWORD Keys, POINTL Pt, DWORD* Effect) override {
        Note("enter", Keys, Pt, Effect);
        // Kept so that Drop reads files only from the object this visit entered with. A drop
        // carrying any other data object leaves Files as it was.
        FData = Data;
        // With NeedsFiles set, a data object that cannot give CF_HDROP gets no effect and E_FAIL,
        // before Answer or EnterResult are used.
        if (NeedsFiles && Data->QueryGetData(FORMATETC{CF_HDROP}) != S_OK) {
            *Effect = DROPEFFECT_NONE;
            return E_FAIL;
        }
        *Effect = Answer;
        return EnterResult;
    }
    HRESULT DragOver(DWORD Keys, POINTL Pt, DWORD* Effect) override {
        Note("over", Keys, Pt, Effect);
        *Effect = Answer;
        return S_OK;
    }
    HRESULT DragLeave() override {
        FLog->push_back(FTag + ":leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* Data, DWORD Keys, POINTL Pt, DWORD* Effect) override {
        Note("drop", Keys, Pt, Effect);
        STGMEDIUM m;
        // The block stays locked only while ReadDropFiles parses it, then the medium is given
        // back. If GetData fails, reading is skipped, but the target still answers with Answer.
        if (Data == FData && Data->GetData(FORMATETC{CF_HDROP}, m) == S_OK) {
            const auto* p = static_cast<const uint8_t*>(GlobalLock(m.hGlobal));
            ReadDropFiles(p, GlobalSize(m.hGlobal), Files);
            GlobalUnlock(m.hGlobal);
            ReleaseStgMedium(&m);
        }
        *Effect = Answer;
        return S_OK;
    }
    std::vector<std::string> Files;

private:
    // Must run before *Effect is overwritten, since LastAllowed records the effects the caller
    // passed in.
    void Note(const char* What, DWORD Keys, POINTL Pt, DWORD* Effect) {
        FLog->push_back(FTag + ":" + What);
        LastPoint = Pt;
        LastKeys = Keys;
        LastAllowed = *Effect;
    }
    std::vector<std::string>* FLog;
    std::string FTag;
    // Not a counted reference: it is only compared with the object given to Drop and is never
    // called through.
    IDataObject* FData = nullptr;
};

class OleTest : public WindowTest {
protected:
    // A target held by the test (one reference) for the test's life.
    TRecordingTarget* NewTarget(const std::string& Tag) {
        auto* t = new TRecordingTarget(&Log, Tag);
        // The test's own reference. A registration adds a second one, as the first test counts, so
        // the Release in TearDown gives back the last reference only once the registrations are
        // gone.
        t->AddRef();
        Held.push_back(t);
        return t;
    }
    void TearDown() override {
        // The windows go first, and with them their registrations and the references those held.
        WindowTest::TearDown();
        for (TRecordingTarget* t : Held) t->Release();
    }
    std::vector<TRecordingTarget*> Held;
    // The names hold a space, a non-ASCII letter and a '#', and each must come back unchanged in a
    // target's Files.
    const std::vector<std::string> Files = {"/tmp/a b.jpg", "/tmp/ü#1.png"};
};

}  // namespace

TEST_F(OleTest, OneTargetPerWindowKeptAcrossANewWindowAndGoneWithTheControl) {
    TRecordingTarget* t = NewTarget("form");
    uitest::ShowForm(Form);
    ASSERT_EQ(RegisterDragDrop(Form, t), S_OK);
    // A window takes one target only. The second registration is refused and leaves the first in
    // place.
    EXPECT_EQ(RegisterDragDrop(Form, NewTarget("second")), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(DropTargetOf(Form), t);
    // One reference from NewTarget, one from the registration.
    EXPECT_EQ(t->GetRefCount(), 2);

    // The registration survives a new native window: the drop after RecreateWnd still reaches t.
    Form->RecreateWnd();
    uitest::ProcessEvents();
    EXPECT_EQ(uitest::DropFiles(Form, 50, 50, Files), DROPEFFECT_COPY);
    EXPECT_EQ(t->Files, Files);

    EXPECT_EQ(RevokeDragDrop(Form), S_OK);
    EXPECT_EQ(RevokeDragDrop(Form), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(t->GetRefCount(), 1);
    Log.clear();
    // With no target on the form, the drop gets no effect and t hears no call at all.
    EXPECT_EQ(uitest::DropFiles(Form, 50, 50, Files), DROPEFFECT_NONE);
    EXPECT_TRUE(Log.empty());

    TProbe* child = AddProbe("child", {10, 10, 100, 100});
    ASSERT_EQ(RegisterDragDrop(child, t), S_OK);
    // Freeing the control gives back the reference its registration held, leaving only the test's.
    child->Free();
    EXPECT_EQ(t->GetRefCount(), 1);
}

TEST_F(OleTest, AChildWithoutATargetHandsDragsToItsNearestRegisteredParent) {
    TRecordingTarget* form = NewTarget("form");
    TRecordingTarget* refusing = NewTarget("refusing");
    refusing->EnterResult = E_FAIL;
    refusing->Answer = DROPEFFECT_NONE;
    // plain holds deeper and neither has a target, so drags over them go to the form's. closed has
    // its own target, which refuses.
    TProbe* plain = AddProbe("plain", {10, 10, 110, 110});
    TProbe* deeper = AddProbe("deeper", {5, 5, 50, 50}, plain);
    TProbe* closed = AddProbe("closed", {200, 10, 300, 110});
    uitest::ShowForm(Form);
    ASSERT_EQ(RegisterDragDrop(Form, form), S_OK);
    ASSERT_EQ(RegisterDragDrop(closed, refusing), S_OK);
    Log.clear();

    form->Answer = DROPEFFECT_MOVE;
    // Shift is held and copy or move allowed. The form answers move, which the source allows, so
    // move is the result.
    EXPECT_EQ(uitest::DropFiles(deeper, 7, 9, Files, {ssShift}, DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_MOVE);
    EXPECT_EQ(Log, (std::vector<std::string>{"form:enter", "form:over", "form:drop"}));
    // The target receives the point in screen coordinates, not deeper's client point (7, 9).
    const TPoint screen = deeper->ClientToScreen({7, 9});
    EXPECT_EQ(form->LastPoint.x, screen.X);
    EXPECT_EQ(form->LastPoint.y, screen.Y);
    EXPECT_TRUE(form->LastKeys & MK_SHIFT);
    EXPECT_EQ(form->LastAllowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(form->Files, Files);

    // A target that refuses keeps the drag from its parent's.
    Log.clear();
    // The refusal ends the visit at enter. No over or drop follows, and the form's target behind
    // closed hears nothing.
    EXPECT_EQ(uitest::DropFiles(closed, 20, 20, Files), DROPEFFECT_NONE);
    EXPECT_EQ(Log, (std::vector<std::string>{"refusing:enter"}));

    // An effect the source does not allow is not taken.
    form->Answer = DROPEFFECT_LINK;
    // Link, answered against a source that allows only copy, gives no effect.
    EXPECT_EQ(uitest::DropFiles(plain, 70, 70, Files, {}, DROPEFFECT_COPY), DROPEFFECT_NONE);
}

TEST_F(OleTest, CrossingWidgetsOfOneTargetIsOneVisitAndLeavingEndsIt) {
    TRecordingTarget* form = NewTarget("form");
    TProbe* plain = AddProbe("plain", {10, 10, 110, 110});
    uitest::ShowForm(Form);
    ASSERT_EQ(RegisterDragDrop(Form, form), S_OK);
    Log.clear();
    {
        // All three moves resolve to the form's target, so crossing from plain to the form and
        // back is one visit. The first move brings enter and over, each later move one over, and
        // no leave or enter at the crossings.
        uitest::TForeignDrag drag(uitest::FileDragOffer(Files));
        EXPECT_EQ(drag.MoveTo(plain, 20, 20), DROPEFFECT_COPY);
        EXPECT_EQ(drag.MoveTo(Form, 300, 200), DROPEFFECT_COPY);
        EXPECT_EQ(drag.MoveTo(plain, 30, 30), DROPEFFECT_COPY);
        drag.Leave();
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"form:enter", "form:over", "form:over", "form:over", "form:leave"}));
}

// The window system ends a visit whose enter was refused: a target that took nothing when the drag
// came still hears the next moves, and takes the drag once it can.
TEST_F(OleTest, ATargetThatTookNothingWhenTheDragCameHearsItsNextMoves) {
    TRecordingTarget* form = NewTarget("form");
    uitest::ShowForm(Form);
    ASSERT_EQ(RegisterDragDrop(Form, form), S_OK);
    Log.clear();
    // Entered, its answer no effect for now (as a folder target before the keys say what to do).
    {
        form->Answer = DROPEFFECT_NONE;
        uitest::TForeignDrag drag(uitest::FileDragOffer(Files));
        // Entered with S_OK but no effect. The next move still goes to DragOver rather than to a
        // fresh enter, as the log below shows.
        EXPECT_EQ(drag.MoveTo(Form, 50, 50), DROPEFFECT_NONE);
        form->Answer = DROPEFFECT_COPY;
        EXPECT_EQ(drag.MoveTo(Form, 51, 50), DROPEFFECT_COPY);
        EXPECT_EQ(drag.Drop(), DROPEFFECT_COPY);
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"form:enter", "form:over", "form:over", "form:drop"}));
    EXPECT_EQ(form->Files, Files);
    // The files not readable yet (their source takes its selection late): refused, and looked at
    // again on each move until they can be read.
    form->NeedsFiles = true;
    form->Files.clear();
    TDragOffer unread = uitest::FileDragOffer(Files);
    // The first format's data is emptied, so the offer holds no readable file list yet.
    unread.Formats[0].second.clear();
    uitest::TForeignDrag drag(unread);
    // DragEnter fails with E_FAIL here. Per the comment above, each later move is looked at again
    // as a new enter rather than as an over.
    EXPECT_EQ(drag.MoveTo(Form, 50, 50), DROPEFFECT_NONE);
    EXPECT_EQ(drag.MoveTo(Form, 51, 50), DROPEFFECT_NONE);
    // Fills in the uri-list during the drag. The move after it enters anew, now finds CF_HDROP,
    // and the drop reads the files.
    drag.Render("text/uri-list", WriteUriList(Files));
    Log.clear();
    EXPECT_EQ(drag.MoveTo(Form, 52, 50), DROPEFFECT_COPY);
    EXPECT_EQ(drag.Drop(), DROPEFFECT_COPY);
    EXPECT_EQ(Log, (std::vector<std::string>{"form:enter", "form:over", "form:drop"}));
    EXPECT_EQ(form->Files, Files);
}

TEST_F(OleTest, FileDropsPassReadOnlyTextViewsWhileTextStillReachesEditors) {
    TRecordingTarget* form = NewTarget("form");
    auto* view = Add<TMemo>({10, 10, 190, 150});
    // A read-only memo lets the file drop through to the form's target, and its own text stays
    // empty.
    view->SetReadOnly(true);
    auto* editor = Add<TMemo>({200, 10, 390, 150});
    uitest::ShowForm(Form);
    ASSERT_EQ(RegisterDragDrop(Form, form), S_OK);

    EXPECT_EQ(uitest::DropFiles(view, 40, 40, Files), DROPEFFECT_COPY);
    EXPECT_EQ(form->Files, Files);
    EXPECT_EQ(view->GetText(), "");

    Log.clear();
    // Text dropped on an editable memo lands in the memo itself, and the form's target logs
    // nothing.
    uitest::DropText(editor, 20, 10, "typed");
    EXPECT_EQ(editor->GetText(), "typed");
    EXPECT_TRUE(Log.empty());
}

TEST(OleDataTest, DropsOfferTheirFilesAsABlockAndRefuseDamagedLists) {
    uitest::Start();
    const UINT named = RegisterClipboardFormat("Preferred DropEffect");
    TDragOffer offer;
    // A cut file list in the gnome format, plus four raw bytes under the registered named format.
    // The data object must build CF_HDROP from the list, decoding %20 to a space.
    offer.Set("x-special/gnome-copied-files", "cut\nfile:///tmp/x%20y");
    offer.Set(MimeTypeOfClipboardFormat(named), std::string("\2\0\0\0", 4));
    IDataObject* data = NewOfferDataObject(offer);
    EXPECT_EQ(data->QueryGetData(FORMATETC{CF_HDROP}), S_OK);
    STGMEDIUM m;
    ASSERT_EQ(data->GetData(FORMATETC{CF_HDROP}, m), S_OK);
    std::vector<std::string> paths;
    EXPECT_TRUE(ReadDropFiles(static_cast<const uint8_t*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal), paths));
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    EXPECT_EQ(paths, std::vector<std::string>{"/tmp/x y"});
    // The named format comes back as its raw bytes: four given, four returned.
    ASSERT_EQ(data->GetData(FORMATETC{named}, m), S_OK);
    EXPECT_EQ(GlobalSize(m.hGlobal), 4u);
    ReleaseStgMedium(&m);
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC f[8];
    ULONG n = 0;
    // Asking for 8 entries when fewer exist gives S_FALSE. CF_HDROP is listed first and the named
    // format somewhere after it.
    EXPECT_EQ(formats->Next(8, f, &n), S_FALSE);
    ASSERT_GE(n, 2u);
    EXPECT_EQ(f[0].cfFormat, CF_HDROP);
    EXPECT_TRUE(std::any_of(f + 1, f + n, [&](const FORMATETC& e) { return e.cfFormat == named; }));
    formats->Release();
    data->Release();

    // A list with a non-file URI, one with a bad percent escape, and plain text: none of them may
    // give CF_HDROP.
    for (const char* list : {"file:///a\r\nhttps://example.org/b\r\n", "file:///a%zz\r\n", "text only"}) {
        TDragOffer bad;
        bad.Set("text/uri-list", list);
        IDataObject* d = NewOfferDataObject(bad);
        EXPECT_NE(d->QueryGetData(FORMATETC{CF_HDROP}), S_OK) << list;
        d->Release();
    }
}
