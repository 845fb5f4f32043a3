// The acquisition engine against a scripted source manager: the order of the calls it makes, the
// states it passes through, transfers, pixel-type negotiation, capabilities, failures and the
// BMP files of its DIB handles.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>
#include <unistd.h>

#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/message_loop.h"
#include "imaging/formats/twain.h"

namespace {

// One call the scripted entry received. ToSource is true when the call named a destination
// identity, so M and S below tell manager calls from source calls; the defaulted == lets whole
// call lists be compared with EXPECT_EQ.
struct TCall {
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 MSG;
    bool ToSource;
    bool operator==(const TCall&) const = default;
};

// Lets gtest print a mismatched call: DG in decimal, DAT and MSG in hex, then std::dec again so
// that later output on the same stream is not left in hex.
std::ostream& operator<<(std::ostream& os, const TCall& c) {
    return os << "{" << c.DG << ", 0x" << std::hex << c.DAT << ", 0x" << c.MSG << std::dec << ", "
              << (c.ToSource ? "source" : "manager") << "}";
}

// A packed 1-bit bottom-up DIB in a moveable block whose first pixel byte is Tag.
HGLOBAL MakeDib(Integer Width, Integer Height, Byte Tag) {
    // Each row is padded to a multiple of 4 bytes: a width of 4 gives (4 + 31) / 32 * 4 = 4 bytes,
    // and a width of 33 gives 64 / 32 * 4 = 8.
    size_t rowBytes = size_t((Width + 31) / 32 * 4);
    // A 40-byte BITMAPINFOHEADER, two 4-byte colour table entries, then the rows. For 4 x 2 that
    // is 40 + 8 + 4 * 2 = 56 bytes.
    size_t size = 40 + 8 + rowBytes * size_t(Height);
    // GHND zero-fills the block, so colour entry 0 stays black and the header fields not set below
    // (compression, image size and the rest) are 0. AnUnsetImageSizeIsFilledIn depends on the
    // image size being left at 0.
    HGLOBAL h = GlobalAlloc(GHND, size);
    auto* p = static_cast<Byte*>(GlobalLock(h));
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(p);
    bi->biSize = 40;
    bi->biWidth = Width;
    bi->biHeight = Height;
    bi->biPlanes = 1;
    bi->biBitCount = 1;
    // Bytes 44..46 are the blue, green and red of the second table entry; the first entry, at
    // 40..43, stays zero.
    p[44] = p[45] = p[46] = 0xFF;  // entry 1 white
    // Offset 48 = 40 + 8 is the first pixel byte, which in a bottom-up DIB belongs to the bottom
    // row. Tests use it to tell which image is which.
    p[48] = Tag;
    GlobalUnlock(h);
    return h;
}

// Reads back the byte that MakeDib tagged. This assumes the same layout: a 40-byte header followed
// by a two-entry table. Handles loaded from BMP files written from MakeDib DIBs have that layout.
Byte DibTag(HGLOBAL Dib) {
    auto* p = static_cast<Byte*>(GlobalLock(Dib));
    Byte tag = p[48];
    GlobalUnlock(Dib);
    return tag;
}

// What the source manager and its one source do, and what they were asked.
struct TScript {
    // Return codes the script gives for each step. They all default to success, so a case changes
    // only the step it wants to fail. Condition is what any DAT_STATUS query answers.
    TW_UINT16 OpenDsm = TWRC_SUCCESS;
    TW_UINT16 OpenDs = TWRC_SUCCESS;
    TW_UINT16 Enable = TWRC_SUCCESS;
    TW_UINT16 UserSelect = TWRC_SUCCESS;
    TW_UINT16 CapGet = TWRC_SUCCESS;
    TW_UINT16 CapSet = TWRC_SUCCESS;
    TW_UINT16 Condition = TWCC_SUCCESS;
    // What DAT_STATUSUTF8 tells of the condition (empty: no text, as a manager that has none).
    std::string ConditionText;
    // Answers to MSG_PROCESSEVENT in turn; once they run out the source asks to be closed.
    std::deque<TW_UINT16> Events{MSG_XFERREADY};
    // Return codes of MSG_GET in turn; what is left counts as pending.
    std::deque<TW_UINT16> Transfers;
    // The ICAP_PIXELTYPE container MSG_GET hands out (none when ConType is 0).
    TW_UINT16 PixelConType = 0;
    // Written as the container's first two bytes. Items are always written 16 bits wide, so a
    // UINT32 here misdescribes them.
    TW_UINT16 PixelItemType = TWTY_UINT16;
    std::vector<TW_UINT32> PixelItems;
    // MSG_GETCURRENT answers: the raw container per capability.
    std::map<TW_UINT16, std::pair<TW_UINT16, std::vector<Byte>>> Current;

    // Every call, in the order it arrived, whether it went to the manager or to the source, and
    // including calls that failed.
    std::vector<TCall> Calls;
    // Copied while the call is in progress, so a test can inspect the container after the engine
    // has finished with it.
    std::vector<std::vector<Byte>> SetContainers;  // what MSG_SET carried
    std::vector<TW_UINT16> SetConTypes;
    std::vector<TW_UINT16> SetCaps;
    // Set only on MSG_OPENDSM, from the handle that pData points to.
    TW_HANDLE Parent = nullptr;  // the window MSG_OPENDSM got
    // Worked out at the moment of the call, because the proxy window is destroyed before the test
    // can look at it.
    bool ParentWasProxy = false;
    // Counts only transfers that returned TWRC_XFERDONE. Each new DIB is tagged with the new
    // count, so three successful transfers give tags 1, 2 and 3 whatever cancels come between
    // them.
    Integer Made = 0;

    // Counts by DAT and MSG only. DG and destination are ignored.
    size_t Count(TW_UINT16 DAT, TW_UINT16 MSG) const {
        size_t n = 0;
        for (const TCall& c : Calls) n += c.DAT == DAT && c.MSG == MSG;
        return n;
    }
};

// The entry point is a plain C function with no context argument, so it reaches the fixture's
// script through this pointer. SetUp sets it and TearDown clears it.
TScript* gScript = nullptr;

// A zero-filled moveable block holding a copy of Bytes. The scripted answers hand out containers
// this way.
HGLOBAL MakeContainer(const std::vector<Byte>& Bytes) {
    HGLOBAL h = GlobalAlloc(GHND, Bytes.size());
    std::memcpy(GlobalLock(h), Bytes.data(), Bytes.size());
    GlobalUnlock(h);
    return h;
}

// Writes the container little-endian: the item type first, then a body that depends on the
// container type. A one-value body is 4 bytes, and is 0 when there are no items. A range body is
// five zero 32-bit fields. An array body is a 32-bit count followed by the items. An enumeration
// body has the count, then two zero 32-bit fields, then the items. Example: an array of items {0,
// 1} comes to 2 + 4 + 2 * 2 = 10 bytes.
std::vector<Byte> PixelContainer(const TScript& s) {
    std::vector<Byte> b;
    // The comma operator pushes the low byte and then the high byte. u32 builds on this, writing
    // the low half before the high half.
    auto u16 = [&](TW_UINT32 v) { b.push_back(Byte(v)), b.push_back(Byte(v >> 8)); };
    auto u32 = [&](TW_UINT32 v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(s.PixelItemType);
    if (s.PixelConType == TWON_ONEVALUE) {
        u32(s.PixelItems.empty() ? 0 : s.PixelItems[0]);
        return b;
    }
    if (s.PixelConType == TWON_RANGE) {
        for (int i = 0; i < 5; ++i) u32(0);
        return b;
    }
    u32(TW_UINT32(s.PixelItems.size()));
    if (s.PixelConType == TWON_ENUMERATION) u32(0), u32(0);
    // Each item is cut to 16 bits, whatever PixelItemType says.
    for (TW_UINT32 v : s.PixelItems) u16(v);
    return b;
}

}  // namespace

// Records the call first, so failing calls show up in Calls too, then answers according to DAT.
// Any DAT or MSG not handled below returns TWRC_FAILURE.
extern "C" TW_UINT16 ScriptedDsmEntry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                      TW_UINT16 MSG, TW_MEMREF pData) {
    TScript& s = *gScript;
    s.Calls.push_back({DG, DAT, MSG, pDest != nullptr});
    switch (DAT) {
        case DAT_PARENT:
            // Other DAT_PARENT messages, such as MSG_CLOSEDSM, always succeed and leave Parent
            // unchanged.
            if (MSG != MSG_OPENDSM) return TWRC_SUCCESS;
            s.Parent = *static_cast<TW_HANDLE*>(pData);
            // The handle is treated as a control pointer. It counts as the proxy only if it is a
            // visible form captioned "Acquire Proxy".
            if (auto* f = dynamic_cast<TCustomForm*>(static_cast<TWinControl*>(s.Parent)))
                s.ParentWasProxy = f->GetCaption() == "Acquire Proxy" && f->GetVisible();
            return s.OpenDsm;
        case DAT_IDENTITY:
            if (MSG == MSG_OPENDS) {
                // Gives the identity of the source being opened a product name.
                std::strcpy(static_cast<TW_IDENTITY*>(pData)->ProductName, "Scripted");
                return s.OpenDs;
            }
            // MSG_CLOSEDS and any other identity message succeed regardless of the script.
            return MSG == MSG_USERSELECT ? s.UserSelect : TWRC_SUCCESS;
        case DAT_USERINTERFACE:
            if (MSG == MSG_ENABLEDS) {
                // Posts an empty message, so the queue holds something to wake a loop that is
                // waiting for messages.
                PostMessage(nullptr, WM_NULL, 0, 0);
                return s.Enable;
            }
            return TWRC_SUCCESS;
        case DAT_EVENT: {
            auto* event = static_cast<TW_EVENT*>(pData);
            // Once Events is used up, every further call answers MSG_CLOSEDSREQ. The default
            // {MSG_XFERREADY} therefore asks for one transfer and then asks to be closed.
            event->TWMessage = s.Events.empty() ? MSG_CLOSEDSREQ : s.Events.front();
            if (!s.Events.empty()) s.Events.pop_front();
            // Keeps one message in the queue for the next event.
            PostMessage(nullptr, WM_NULL, 0, 0);
            // Every message is claimed as the source's own.
            return TWRC_DSEVENT;
        }
        case DAT_IMAGENATIVEXFER: {
            // When Transfers is empty the transfer fails, so a default script fails its first
            // MSG_GET.
            TW_UINT16 rc = s.Transfers.empty() ? TWRC_FAILURE : s.Transfers.front();
            if (!s.Transfers.empty()) s.Transfers.pop_front();
            // Only a finished transfer hands out a DIB, always 4 x 2. Cancelled and failed
            // transfers leave the handle untouched.
            if (rc == TWRC_XFERDONE) *static_cast<TW_HANDLE*>(pData) = MakeDib(4, 2, Byte(++s.Made));
            return rc;
        }
        case DAT_PENDINGXFERS:
            // MSG_ENDXFER leaves the transfers still queued and reports them as pending. Example:
            // with three TWRC_XFERDONE, the first ENDXFER reports 2. MSG_RESET empties the queue,
            // so it reports 0.
            if (MSG == MSG_RESET) s.Transfers.clear();
            static_cast<TW_PENDINGXFERS*>(pData)->Count = TW_UINT16(s.Transfers.size());
            return TWRC_SUCCESS;
        // Answers the same condition code to every status message.
        case DAT_STATUS: static_cast<TW_STATUS*>(pData)->ConditionCode = s.Condition; return TWRC_SUCCESS;
        case DAT_STATUSUTF8: {
            auto* status = static_cast<TW_STATUSUTF8*>(pData);
            // Text is given only for the current condition code, so the engine has to read the
            // code through DAT_STATUS and pass it in first. An empty ConditionText fails the call,
            // which gives the "without a text" cases.
            if (s.ConditionText.empty() || status->Status.ConditionCode != s.Condition) return TWRC_FAILURE;
            // Includes the terminating NUL: "abc" gives Size 4, and the copy below reaches through
            // c_str()'s NUL.
            status->Size = TW_UINT32(s.ConditionText.size() + 1);
            status->UTF8string =
                MakeContainer(std::vector<Byte>(s.ConditionText.c_str(), s.ConditionText.c_str() + status->Size));
            return TWRC_SUCCESS;
        }
        case DAT_CAPABILITY: {
            auto* cap = static_cast<TW_CAPABILITY*>(pData);
            if (MSG == MSG_GET) {
                // A failing CapGet fails MSG_GET for every capability, not only the pixel type.
                if (s.CapGet != TWRC_SUCCESS) return s.CapGet;
                // With ConType 0 the call succeeds but leaves the capability untouched, which is
                // the "no container" case.
                if (s.PixelConType) {
                    cap->ConType = s.PixelConType;
                    cap->hContainer = MakeContainer(PixelContainer(s));
                }
                return TWRC_SUCCESS;
            }
            if (MSG == MSG_SET) {
                // The whole block is copied at its GlobalSize, which is why one comparison below
                // looks only at the prefix it expects.
                auto* p = static_cast<Byte*>(GlobalLock(cap->hContainer));
                s.SetContainers.emplace_back(p, p + GlobalSize(cap->hContainer));
                GlobalUnlock(cap->hContainer);
                s.SetConTypes.push_back(cap->ConType);
                s.SetCaps.push_back(cap->Cap);
                return s.CapSet;
            }
            if (MSG == MSG_GETCURRENT) {
                // Current is keyed by capability id. Any capability not in it fails.
                auto it = s.Current.find(cap->Cap);
                if (it == s.Current.end()) return TWRC_FAILURE;
                cap->ConType = it->second.first;
                cap->hContainer = MakeContainer(it->second.second);
                return TWRC_SUCCESS;
            }
            return TWRC_FAILURE;
        }
        default: return TWRC_FAILURE;
    }
}

namespace {

class TwainEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before gScript is pointed at this test's script.
        Application->ProcessMessages();  // nothing another test posted reaches this one's source
        gScript = &script_;
        // Points the engine at the scripted manager. The tests' messages name
        // TWAIN_SourceManagerPath of the windows directory as the module, and
        // AMissingSourceManager shows that changing this folder changes where the engine looks.
        SetWindowsDirectory(LUMORA_SCRIPTED_DSM_DIR);
        // Every box a test did not queue an answer for fails the test.
        dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected box: " << r.Text; };
    }
    void TearDown() override {
        // The engine's image list outlives a single test, so each stored DIB is released here.
        // TWAIN_GetImage and TWAIN_GetImageCount are read before the hook and settings are reset.
        for (Integer i = 0; i < TWAIN_GetImageCount(); ++i) TWAIN_ReleaseDIB(TWAIN_GetImage(i));
        // Drains the WM_NULL messages the scripted entry posted, so they cannot reach the next
        // test.
        Application->ProcessMessages();
        TWAIN_ClearImageHook();
        TWAIN_SetHideUI(false);
        SetWindowsDirectory("");
        // Every test has to leave the engine back in state 1, including after failures.
        EXPECT_EQ(TWAIN_GetState(), 1);
        gScript = nullptr;
    }
    // The texts of the boxes shown.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> v;
        for (const auto& r : dialogs_.Requests()) v.push_back(r.Caption + ": " + r.Text);
        return v;
    }
    // The tag of each stored image, in list order, so a test sees both which transfers were kept
    // and their order.
    std::vector<Byte> Images() const {
        std::vector<Byte> tags;
        for (Integer i = 0; i < TWAIN_GetImageCount(); ++i) tags.push_back(DibTag(TWAIN_GetImage(i)));
        return tags;
    }

    TScript script_;
    TScriptedDialogs dialogs_;
};

// Short names for TCall::ToSource in the expected call tables: M for manager, S for source.
constexpr bool M = false, S = true;

// Shows the order: open the manager, open the source, enable it, one event, then a MSG_GET /
// MSG_ENDXFER pair per pending image until none is left, then disable, close the source and close
// the manager.
TEST_F(TwainEngine, AcquiresEveryPendingImageInOrderAndReturnsTheLast) {
    script_.Transfers = {TWRC_XFERDONE, TWRC_XFERDONE, TWRC_XFERDONE};
    // A null parent makes the engine supply its own proxy window, which is checked below.
    HGLOBAL last = TWAIN_AcquireImages(nullptr, 0);
    EXPECT_EQ(Images(), (std::vector<Byte>{1, 2, 3}));
    EXPECT_EQ(last, TWAIN_GetImage(2));
    EXPECT_EQ(TWAIN_GetDIBWidth(last), 4);
    EXPECT_EQ(TWAIN_GetDIBHeight(last), 2);
    EXPECT_EQ(TWAIN_GetDIBBitCount(last), 1);
    // A 1-bit DIB with an unset colour count is expected to report two colours.
    EXPECT_EQ(TWAIN_GetDIBColorCount(last), 2);
    EXPECT_TRUE(script_.ParentWasProxy);
    EXPECT_FALSE(IsWindow(static_cast<HWND>(script_.Parent)));  // the proxy is gone again
    EXPECT_TRUE(Boxes().empty());
    std::vector<TCall> expected{
        {DG_CONTROL, DAT_PARENT, MSG_OPENDSM, M},          {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, M},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, S},  {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, S},
        {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, S},       {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, S},
        {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, S},       {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, S},
        {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, S},       {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, S},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, S}, {DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, M},
        {DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, M},
    };
    EXPECT_EQ(script_.Calls, expected);
}

TEST_F(TwainEngine, CancelledTransfersAddNoImage) {
    // The only successful transfer is the second one, yet its tag is 1, because Made counts only
    // finished transfers.
    script_.Transfers = {TWRC_CANCEL, TWRC_XFERDONE, TWRC_CANCEL};
    HGLOBAL last = TWAIN_AcquireImages(nullptr, 0);
    EXPECT_EQ(Images(), (std::vector<Byte>{1}));
    EXPECT_EQ(last, TWAIN_GetImage(0));

    // Everything cancelled: the loop goes on until the source asks to be closed.
    script_ = TScript{};
    // After the one cancel, ENDXFER reports 0 pending. The loop then goes back to events, and
    // since the default event list is used up after one event, the next answer is MSG_CLOSEDSREQ.
    script_.Transfers = {TWRC_CANCEL};
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    EXPECT_EQ(TWAIN_GetImageCount(), 0);
    EXPECT_EQ(script_.Count(DAT_USERINTERFACE, MSG_DISABLEDS), 1u);
}

TEST_F(TwainEngine, AFailedTransferResetsThePendingOnesAndEndsWithoutLooping) {
    // After the failure, MSG_RESET empties the queue, so the third transfer is never requested:
    // exactly 2 GETs.
    script_.Transfers = {TWRC_XFERDONE, TWRC_FAILURE, TWRC_XFERDONE};
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);  // the last image is forgotten
    EXPECT_EQ(Images(), (std::vector<Byte>{1}));  // the pages scanned stay
    EXPECT_EQ(script_.Count(DAT_IMAGENATIVEXFER, MSG_GET), 2u);
    EXPECT_EQ(script_.Count(DAT_PENDINGXFERS, MSG_RESET), 1u);
}

TEST_F(TwainEngine, TheSourceClosingWithoutScanningGivesNothing) {
    // Two events and no MSG_XFERREADY, so no transfer is ever asked for.
    script_.Events = {MSG_NULL, MSG_CLOSEDSREQ};
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    EXPECT_EQ(TWAIN_GetImageCount(), 0);
    EXPECT_EQ(script_.Count(DAT_EVENT, MSG_PROCESSEVENT), 2u);
    EXPECT_EQ(script_.Count(DAT_IMAGENATIVEXFER, MSG_GET), 0u);
}

TEST_F(TwainEngine, ImagesPastTheListAreReleasedAndTheHookSeesEveryStoredOne) {
    // The hook is a lambda with no captures, so it can only reach static data. The vector is
    // cleared because a static keeps its contents across repeated test runs.
    static std::vector<Integer> hooked;
    hooked.clear();
    TWAIN_SetImageHook([](HGLOBAL, Integer Index) { hooked.push_back(Index); });
    // Two transfers more than the list holds.
    script_.Transfers.assign(TwainMaxImages + 2, TWRC_XFERDONE);
    HGLOBAL last = TWAIN_AcquireImages(nullptr, 0);
    ASSERT_EQ(TWAIN_GetImageCount(), TwainMaxImages);
    EXPECT_EQ(last, TWAIN_GetImage(TwainMaxImages - 1));
    EXPECT_EQ(hooked.size(), size_t(TwainMaxImages));
    EXPECT_EQ(hooked.back(), TwainMaxImages - 1);
    // Both past-the-end and negative indices give null.
    EXPECT_EQ(TWAIN_GetImage(TwainMaxImages), nullptr);
    EXPECT_EQ(TWAIN_GetImage(-1), nullptr);
}

// The script offers a container, so this shows that mask 0 alone prevents any MSG_GET or MSG_SET
// on capabilities.
TEST_F(TwainEngine, AMaskOfZeroNegotiatesNothing) {
    script_.PixelConType = TWON_ENUMERATION;
    script_.PixelItems = {0, 1, 2};
    script_.Transfers = {TWRC_XFERDONE};
    TWAIN_AcquireImages(nullptr, 0);
    EXPECT_EQ(script_.Count(DAT_CAPABILITY, MSG_GET), 0u);
    EXPECT_EQ(script_.Count(DAT_CAPABILITY, MSG_SET), 0u);
}

TEST_F(TwainEngine, PixelTypesAreFilteredByTheMask) {
    struct Case {
        const char* Name;
        TW_UINT16 ConType;
        TW_UINT16 ItemType;
        std::vector<TW_UINT32> Items;
        // Handed to TWAIN_AcquireImages as its second argument.
        Cardinal Mask;
        std::vector<Byte> Sent;  // the container sent back, empty: none
        // The code TWAIN_LastFailure must report; 0 means an image is expected and no box is
        // shown.
        Integer Failure;
    };
    const Case cases[] = {
        {"enumeration",
         TWON_ENUMERATION,
         TWTY_UINT16,
         {0, 1, 2},
         5,
         {4, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0},
         0},
        {"array sorted", TWON_ARRAY, TWTY_INT16, {2, 0, 2, 1}, 6, {1, 0, 2, 0, 0, 0, 1, 0, 2, 0}, 0},
        {"one value in mask", TWON_ONEVALUE, TWTY_UINT16, {2}, 4, {}, 0},
        {"one value outside", TWON_ONEVALUE, TWTY_UINT16, {1}, 4, {}, 13},
        {"nothing left", TWON_ARRAY, TWTY_UINT16, {0, 1}, 4, {}, 13},
        {"wrong item type", TWON_ENUMERATION, TWTY_UINT32, {0, 1}, 1, {}, 11},
        {"no items", TWON_ARRAY, TWTY_UINT16, {}, 1, {}, 12},
        {"range", TWON_RANGE, TWTY_UINT16, {}, 1, {}, 10},
        {"no container", 0, TWTY_UINT16, {}, 1, {}, 8},
    };
    // script_ is reset for each case, but dialogs_ is not, so the boxes of all failing cases add
    // up, in case order, for the checks after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        script_ = TScript{};
        script_.PixelConType = c.ConType;
        script_.PixelItemType = c.ItemType;
        script_.PixelItems = c.Items;
        script_.Transfers = {TWRC_XFERDONE};
        // Each failing case shows one box, answered with OK.
        if (c.Failure) dialogs_.Answer(mrOk);
        HGLOBAL image = TWAIN_AcquireImages(nullptr, c.Mask);
        EXPECT_EQ(image != nullptr, c.Failure == 0);
        EXPECT_EQ(TWAIN_LastFailure().Code, c.Failure);
        // An empty Sent means no MSG_SET at all. That includes "one value in mask", which is
        // accepted without sending anything.
        if (c.Sent.empty()) {
            EXPECT_TRUE(script_.SetContainers.empty());
        } else {
            ASSERT_EQ(script_.SetContainers.size(), 1u);
            EXPECT_EQ(script_.SetCaps[0], ICAP_PIXELTYPE);
            // Compares only the first bytes, as many as Sent has, of a block whose whole
            // GlobalSize was copied.
            EXPECT_EQ(std::vector<Byte>(script_.SetContainers[0].begin(),
                                        script_.SetContainers[0].begin() + Integer(c.Sent.size())),
                      c.Sent);
        }
    }
    // One box for each of the six cases with a nonzero Failure. The first box comes from "one
    // value outside" and the last from "no container".
    EXPECT_EQ(dialogs_.Requests().size(), 6u);
    EXPECT_EQ(Boxes().back(),
              "Scanner Error: Unable to set the kind of picture the scanner scans: the scanner's list "
              "of the kinds of picture it scans cannot be read");
    EXPECT_EQ(Boxes()[0],
              "Scanner Error: Unable to set the kind of picture the scanner scans: the scanner scans none "
              "of the kinds of picture asked for");
}

TEST_F(TwainEngine, FailuresAreShownAndTheEngineEndsInStateOne) {
    struct Case {
        const char* Name;
        std::function<void(TScript&)> Arrange;
        std::string Box;
        Integer Failure;
        // Left at 0 except in the two pixel-type cases, which need a nonzero mask for negotiation
        // to happen at all.
        Cardinal Mask = 0;
    };
    // Each box says which step failed and why: the manager's status text (ours passes on SANE's
    // own), else what the condition code means.
    const std::string module = "Unable to open the scanner module " + TWAIN_SourceManagerPath(LUMORA_SCRIPTED_DSM_DIR) +
                               ", which reaches the scanners through SANE: ";
    const Case cases[] = {
        {"manager",
         [](TScript& s) {
             s.OpenDsm = TWRC_FAILURE, s.Condition = TWCC_LOWMEMORY;
             s.ConditionText = "SANE could not be started: Out of memory";
         },
         module + "SANE could not be started: Out of memory", 0},
        {"manager without a text", [](TScript& s) { s.OpenDsm = TWRC_FAILURE, s.Condition = TWCC_LOWMEMORY; },
         module + "there is not enough memory", 0},
        {"source",
         [](TScript& s) {
             s.OpenDs = TWRC_FAILURE, s.Condition = TWCC_NODS;
             s.ConditionText = "SANE could not open Scripted (s:0): Device busy";
         },
         "Unable to open the scanner: SANE could not open Scripted (s:0): Device busy", 4},
        {"source without a text", [](TScript& s) { s.OpenDs = TWRC_FAILURE, s.Condition = TWCC_NODS; },
         "Unable to open the scanner: no scanner was found", 4},
        {"enable",
         [](TScript& s) {
             s.Enable = TWRC_FAILURE, s.Condition = TWCC_OPERATIONERROR;
             s.ConditionText = "the scan failed: Scanner cover is open";
         },
         "Unable to start the scanner: the scan failed: Scanner cover is open", 5},
        {"enable without a condition", [](TScript& s) { s.Enable = TWRC_FAILURE; },
         "Unable to start the scanner: the scanner module gave no reason", 5},
        {"type refused",
         [](TScript& s) {
             s.PixelConType = TWON_ARRAY, s.PixelItems = {0, 1}, s.CapSet = TWRC_FAILURE;
             s.Condition = TWCC_BADVALUE, s.ConditionText = "SANE refused the scan mode: Invalid argument";
         },
         "Unable to set the kind of picture the scanner scans: SANE refused the scan mode: Invalid argument", 3, 3},
        {"type unread", [](TScript& s) { s.CapGet = TWRC_FAILURE, s.Condition = TWCC_CAPUNSUPPORTED; },
         "Unable to set the kind of picture the scanner scans: the scanner does not have that setting", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        script_ = TScript{};
        c.Arrange(script_);
        // Clears the boxes of earlier cases so that each case sees only its own single box.
        dialogs_.Clear();
        dialogs_.Answer(mrOk);
        EXPECT_EQ(TWAIN_AcquireImages(nullptr, c.Mask), nullptr);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Scanner Error: " + c.Box});
        // Every failure box is shown as a warning.
        EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtWarning);
        EXPECT_EQ(TWAIN_LastFailure().Code, c.Failure);
        EXPECT_EQ(TWAIN_GetState(), 1);
        EXPECT_EQ(script_.Count(DAT_PARENT, MSG_CLOSEDSM), c.Failure ? 1u : 0u);
    }
    // The condition code of a failed step is kept with it.
    script_ = TScript{};
    // Opening the source fails with no status text. The result and condition codes are both
    // checked.
    script_.OpenDs = TWRC_FAILURE;
    script_.Condition = TWCC_NODS;
    dialogs_.Answer(mrOk);
    TWAIN_AcquireImages(nullptr, 0);
    EXPECT_EQ(TWAIN_LastFailure().ResultCode, TWRC_FAILURE);
    EXPECT_EQ(TWAIN_LastFailure().ConditionCode, TWCC_NODS);
}

TEST_F(TwainEngine, SourceSelectionUsesAProxyOrRefusesABadWindow) {
    script_.UserSelect = TWRC_SUCCESS;
    // A null window gets the proxy. The list is shown through MSG_USERSELECT without any source
    // being opened.
    EXPECT_EQ(TWAIN_SelectImageSource(nullptr), 1);
    EXPECT_TRUE(script_.ParentWasProxy);
    EXPECT_FALSE(IsWindow(static_cast<HWND>(script_.Parent)));
    EXPECT_EQ(script_.Count(DAT_IDENTITY, MSG_USERSELECT), 1u);
    EXPECT_EQ(script_.Count(DAT_IDENTITY, MSG_OPENDS), 0u);

    script_ = TScript{};
    script_.UserSelect = TWRC_CANCEL;
    // A real form is passed to the manager as it is, and a cancelled selection returns 0.
    auto* form = new TForm(nullptr);
    form->Show();
    EXPECT_EQ(TWAIN_SelectImageSource(form), 0);
    EXPECT_EQ(script_.Parent, form);
    form->Free();

    script_ = TScript{};
    dialogs_.Answer(mrOk);
    // A handle that is no window is refused before the manager is called at all, with a box and an
    // empty Calls.
    EXPECT_EQ(TWAIN_SelectImageSource(reinterpret_cast<HWND>(uintptr_t(0x40))), 0);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{
                  "Scanner Error: Select Scanner: the window to show the list of scanners over is no longer there"});
    EXPECT_TRUE(script_.Calls.empty());
}

TEST_F(TwainEngine, ACallersWindowIsDisabledWhileTheSourceRuns) {
    auto* form = new TForm(nullptr);
    form->Show();
    // Static so that the capture-free hook can reach it.
    static TForm* watched;
    static bool enabledDuringTransfer;
    watched = form;
    TWAIN_SetImageHook([](HGLOBAL, Integer) { enabledDuringTransfer = IsWindowEnabled(watched); });
    script_.Transfers = {TWRC_XFERDONE};
    // Starts as true, so the test also fails if the hook never runs.
    enabledDuringTransfer = true;
    TWAIN_AcquireImages(form, 0);
    EXPECT_FALSE(enabledDuringTransfer);
    // The form is enabled again once the acquisition is over.
    EXPECT_TRUE(IsWindowEnabled(form));
    EXPECT_EQ(script_.Parent, form);
    form->Free();
}

TEST_F(TwainEngine, AQuitEndsTheLoopAndReachesTheProgramsLoop) {
    script_.Events = {MSG_NULL};
    script_.Transfers = {TWRC_XFERDONE};
    // The quit message is queued before the acquisition, so the engine's loop meets it and returns
    // null after disabling the source.
    PostQuitMessage(3);
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    EXPECT_EQ(script_.Count(DAT_USERINTERFACE, MSG_DISABLEDS), 1u);
    TMsg msg;
    // The loop ends only on WM_QUIT, so reaching wParam 3 shows that the engine put the quit back
    // in the queue for the program's own loop.
    while (GetMessage(msg, nullptr, 0, 0)) {}
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(TwainEngine, CapabilitiesOfTheOpenSource) {
    dialogs_.Answer(mrOk).Answer(mrOk);
    // With no source open, both calls fail, each with its own box, and the condition code reads
    // TWCC_SEQERROR.
    EXPECT_EQ(TWAIN_SetXferCount(1), 0);
    EXPECT_EQ(TWAIN_GetBitDepth(), 0);
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"Scanner Error: Unable to change a scanner setting: no scanner is open",
                                        "Scanner Error: Unable to read a scanner setting: no scanner is open"}));
    EXPECT_EQ(TWAIN_GetConditionCode(), TWCC_SEQERROR);

    // An enumeration answers its current item, a one-value container its value; a mismatched
    // type or an index past the items gives nothing.
    script_.Current[ICAP_BITDEPTH] = {TWON_ENUMERATION, {4, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 0, 16, 0}};
    script_.Current[ICAP_PIXELTYPE] = {TWON_ONEVALUE, {1, 0, 2, 0, 0, 0}};  // INT16 matches UINT16
    script_.Current[ICAP_UNITS] = {TWON_ENUMERATION, {4, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    script_.Current[CAP_XFERCOUNT] = {TWON_ONEVALUE, {5, 0, 7, 0, 0, 0}};
    script_.Condition = TWCC_BADCAP;
    // Opening the manager succeeds. The condition code then reads whatever the script's DAT_STATUS
    // answers.
    ASSERT_TRUE(TWAIN_OpenSourceManager(nullptr));
    EXPECT_EQ(TWAIN_GetConditionCode(), TWCC_BADCAP);
    ASSERT_TRUE(TWAIN_OpenDefaultSource());
    EXPECT_EQ(TWAIN_GetState(), 4);
    EXPECT_EQ(TWAIN_GetBitDepth(), 8);
    EXPECT_EQ(TWAIN_GetPixelType(), 2);
    EXPECT_EQ(TWAIN_GetCurrentUnits(), 0);
    TW_INT16 narrow = 0;
    // Whether a read succeeds depends on the item type asked for against the container's item
    // type. The INT16 read fails with 0, and the INT32 read returns 1 with the value 7 (see
    // TWAIN_ItemTypesCompatible below).
    EXPECT_EQ(TWAIN_GetCapCurrent(CAP_XFERCOUNT, TWTY_INT16, &narrow), 0);
    TW_INT32 wide = 0;
    EXPECT_EQ(TWAIN_GetCapCurrent(CAP_XFERCOUNT, TWTY_INT32, &wide), 1);
    EXPECT_EQ(wide, 7);
    EXPECT_EQ(TWAIN_SetXferCount(-1), 1);
    EXPECT_EQ(TWAIN_SetCurrentPixelType(TWPT_GRAY), 1);
    // One container each from SetXferCount and SetCurrentPixelType, in call order.
    ASSERT_EQ(script_.SetContainers.size(), 2u);
    EXPECT_EQ(script_.SetContainers[0], (std::vector<Byte>{1, 0, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(script_.SetConTypes[0], TWON_ONEVALUE);
    EXPECT_EQ(script_.SetCaps[1], ICAP_PIXELTYPE);
    EXPECT_EQ(script_.SetContainers[1], (std::vector<Byte>{4, 0, 1, 0, 0, 0}));
    // Closes and unloads explicitly, so TearDown finds state 1.
    EXPECT_TRUE(TWAIN_CloseSourceManager(nullptr));
    EXPECT_TRUE(TWAIN_UnloadSourceManager());
}

TEST_F(TwainEngine, ItemTypesAndTheSourceManagersFile) {
    EXPECT_TRUE(TWAIN_ItemTypesCompatible(TWTY_INT16, TWTY_UINT16));
    EXPECT_TRUE(TWAIN_ItemTypesCompatible(TWTY_STR32, TWTY_STR32));
    EXPECT_FALSE(TWAIN_ItemTypesCompatible(TWTY_INT16, TWTY_INT32));
    EXPECT_FALSE(TWAIN_ItemTypesCompatible(TWTY_BOOL, TWTY_UINT16));
    // A '/' is put between folder and file name only when the folder does not already end in one;
    // an empty folder gives the bare name.
    EXPECT_EQ(TWAIN_SourceManagerPath("/opt/twain"), "/opt/twain/TWAIN_32.DLL");
    EXPECT_EQ(TWAIN_SourceManagerPath("/"), "/TWAIN_32.DLL");
    EXPECT_EQ(TWAIN_SourceManagerPath(""), "TWAIN_32.DLL");
    EXPECT_EQ(TWAIN_GetEngineVersion(), 106);
}

// No source manager: each operation says so once, and the engine remembers it is unavailable.
TEST(TwainEngineAlone, AMissingSourceManagerIsReportedAndRemembered) {
    TScriptedDialogs dialogs;
    std::string folder = GetTempPath() + "lumora_twain_none";
    ForceDirectories(folder);
    // An empty folder, so the source manager file is missing.
    SetWindowsDirectory(folder);
    // One answer for each of the two operations, each of which shows a box.
    dialogs.Answer(mrOk).Answer(mrOk);
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    EXPECT_EQ(TWAIN_SelectImageSource(nullptr), 0);
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    const std::string module = TWAIN_SourceManagerPath(folder);
    for (const auto& r : dialogs.Requests())
        EXPECT_EQ(r.Text, "Unable to load the scanner module " + module +
                              ", which reaches the scanners through SANE: the file is not there");
    EXPECT_FALSE(TWAIN_IsAvailable());
    // A file that is no library is no source manager either: the loader's own words say why; and
    // once unavailable, it stays so.
    { std::ofstream(module) << "not a library"; }
    dialogs.Answer(mrOk);
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    ASSERT_EQ(dialogs.Requests().size(), 3u);
    // rfind(..., 0) == 0 is a prefix test. What follows the module path is the loader's own
    // message, which is not fixed here.
    EXPECT_EQ(dialogs.Requests()[2].Text.rfind("Unable to load the scanner module " + module +
                                                   ", which reaches the scanners through SANE: " + module + ": ",
                                               0),
              0u)
        << dialogs.Requests()[2].Text;
    SetWindowsDirectory(LUMORA_SCRIPTED_DSM_DIR);
    EXPECT_FALSE(TWAIN_IsAvailable());
    EXPECT_EQ(TWAIN_GetState(), 1);
    SetWindowsDirectory("");
    // Removes the fake library and its folder, which the test created.
    DeleteFile(folder + "/TWAIN_32.DLL");
    RemoveDir(folder);
}

// ---- DIB handles and BMP files -----------------------------------------------------------------

class TwainDibFiles : public ::testing::Test {
protected:
    // Releases every handle kept during the test and removes the test's file.
    void TearDown() override {
        for (HGLOBAL h : handles_) TWAIN_ReleaseDIB(h);
        DeleteFile(name_);
    }
    // A null handle is passed through but not kept, so TearDown never releases null.
    HGLOBAL Keep(HGLOBAL h) {
        if (h) handles_.push_back(h);
        return h;
    }
    // The whole file as bytes. A file that does not exist reads as empty.
    static std::vector<Byte> Read(const std::string& Name) {
        std::ifstream in(Name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& Name, const std::vector<Byte>& Bytes) {
        std::ofstream(Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), Integer(Bytes.size()));
    }
    // memcpy reads the four bytes at at without any alignment requirement, in host byte order.
    static uint32_t U32(const std::vector<Byte>& b, size_t at) {
        uint32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    }

    // CTest runs the cases as parallel processes: each has its own file.
    std::string name_ = GetTempPath() + "lumora_twain_dib_" + std::to_string(::getpid()) + ".bmp";
    std::vector<HGLOBAL> handles_;
};

TEST_F(TwainDibFiles, ACoreHeaderKeepsItsThreeByteTableInTheFile) {
    // 2 x 2, 1 bit, core header: 12 bytes, two 3-byte entries, two 4-byte rows.
    std::vector<Byte> dib{12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0x40, 0, 0, 0};
    HGLOBAL h = Keep(GlobalAlloc(GMEM_MOVEABLE, dib.size()));
    std::memcpy(GlobalLock(h), dib.data(), dib.size());
    GlobalUnlock(h);
    EXPECT_EQ(TWAIN_GetDIBWidth(h), 2);
    EXPECT_EQ(TWAIN_GetDIBColorCount(h), 2);
    ASSERT_EQ(TWAIN_WriteDIBFile(h, name_), 0);
    std::vector<Byte> file = Read(name_);
    // A 14-byte file header followed by the DIB exactly as it was given.
    ASSERT_EQ(file.size(), 14 + dib.size());
    EXPECT_EQ(U32(file, 2), 14 + dib.size());
    // The pixels start after the 14-byte file header, the 12-byte core header and two 3-byte
    // entries: 32.
    EXPECT_EQ(U32(file, 10), 14u + 12 + 6);
    EXPECT_EQ(std::vector<Byte>(file.begin() + 14, file.end()), dib);

    HGLOBAL back = Keep(TWAIN_LoadDIBFile(name_));
    ASSERT_NE(back, nullptr);
    // Loading gives back the same number of bytes and the same bytes.
    ASSERT_EQ(GlobalSize(back), dib.size());
    EXPECT_EQ(std::memcmp(GlobalLock(back), dib.data(), dib.size()), 0);
    GlobalUnlock(back);
}

TEST_F(TwainDibFiles, AnUnsetImageSizeIsFilledInAndTheFileReadsBack) {
    // A width of 33 needs 2 bytes of bits, padded to 8: (33 + 31) / 32 * 4 = 8.
    HGLOBAL h = Keep(MakeDib(33, 3, 0x5A));  // rows of 8 bytes
    ASSERT_EQ(TWAIN_WriteDIBFile(h, name_), 0);
    std::vector<Byte> file = Read(name_);
    // The image size field, 20 bytes into the info header, is filled with 8 * 3 = 24 rows bytes.
    EXPECT_EQ(U32(file, 14 + 20), 24u);
    // Pixels start at 14 + 40 + 8 = 62, after the two 4-byte table entries.
    EXPECT_EQ(U32(file, 10), 14u + 40 + 8);
    EXPECT_EQ(file.size(), 14u + 40 + 8 + 24);
    HGLOBAL back = Keep(TWAIN_LoadDIBFile(name_));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(DibTag(back), 0x5A);
    EXPECT_EQ(TWAIN_GetDIBWidth(back), 33);
}

TEST_F(TwainDibFiles, DamagedFilesLoadAsNothingAndFailedWritesKeepTheOldFile) {
    HGLOBAL h = Keep(MakeDib(8, 8, 1));
    // The 8 x 8 DIB has 4-byte rows, so the good file is 14 + 40 + 8 + 32 = 94 bytes.
    ASSERT_EQ(TWAIN_WriteDIBFile(h, name_), 0);
    std::vector<Byte> good = Read(name_);
    struct Case {
        const char* Name;
        std::function<void(std::vector<Byte>&)> Damage;
    };
    const Case cases[] = {
        {"rows cut short", [](std::vector<Byte>& b) { b.erase(b.end() - 4, b.end()); }},
        {"file size claims more", [](std::vector<Byte>& b) { b[2] = 0xFF, b[3] = 0xFF, b.pop_back(); }},
        {"not BM", [](std::vector<Byte>& b) { b[0] = 'X'; }},
        {"header only", [](std::vector<Byte>& b) { b.resize(30); }},
        {"pixel offset past the end", [](std::vector<Byte>& b) { b[10] = 0xFF, b[11] = 0xFF; }},
        {"huge width", [](std::vector<Byte>& b) { b[14 + 4] = 0xFF, b[14 + 5] = 0xFF, b[14 + 6] = 0xFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Byte> bad = good;
        c.Damage(bad);
        Write(name_, bad);
        EXPECT_EQ(TWAIN_LoadDIBFile(name_), nullptr);
    }
    // The file header says only what the file holds: a larger file size field is not trusted.
    std::vector<Byte> claimed = good;
    claimed[2] = 0xFF;
    Write(name_, claimed);
    EXPECT_NE(Keep(TWAIN_LoadDIBFile(name_)), nullptr);

    // The good file is written back first, so the check below shows that both failed writes left
    // it untouched.
    Write(name_, good);
    EXPECT_EQ(TWAIN_WriteDIBFile(h, GetTempPath() + "no_such_folder_lumora/x.bmp"), -4);
    EXPECT_EQ(TWAIN_WriteDIBFile(nullptr, name_), -3);
    EXPECT_EQ(Read(name_), good);
}

TEST_F(TwainDibFiles, FileNamesComeFromTheDialogsWhenNoneIsGiven) {
    TScriptedDialogs dialogs;
    HGLOBAL h = Keep(MakeDib(8, 8, 7));
    // name_ without its ".bmp".
    std::string bare = name_.substr(0, name_.size() - 4);
    // Answers in turn: the first save dialog returns the bare name, the second is cancelled, and
    // the open dialog returns name_.
    dialogs.Answer(mrOk, bare).Answer(mrCancel).Answer(mrOk, name_);
    EXPECT_EQ(TWAIN_WriteDIBFile(h, ""), 0);  // ".bmp" appended
    EXPECT_EQ(TWAIN_WriteDIBFile(h, ""), -1);
    // The file written by the first call, which the dialog names.
    HGLOBAL back = Keep(TWAIN_LoadDIBFile(""));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(DibTag(back), 7);
    EXPECT_EQ(dialogs.Requests()[0].Filter, "Windows Bitmap (*.bmp)|*.bmp");
    EXPECT_EQ(dialogs.Requests()[2].Filter, "Windows Bitmaps (*.bmp)|*.bmp");
}

TEST_F(TwainDibFiles, PaletteAndPainting) {
    // The tag byte is the bottom row's, because the DIB is bottom-up: 0xF0 sets the left four
    // pixels to entry 1 (white) and leaves the right four at entry 0 (black).
    HGLOBAL h = Keep(MakeDib(8, 2, 0xF0));  // top row: 0x00 (black), bottom row: 4 white 4 black
    HPALETTE pal = TWAIN_CreateDIBPalette(h);
    PALETTEENTRY e[3]{};
    // Three entries are asked for, but a 1-bit DIB gives only two.
    ASSERT_EQ(GetPaletteEntries(pal, 0, 3, e), 2u);
    EXPECT_EQ(e[1].peRed, 255);
    DeleteObject(pal);
    EXPECT_EQ(TWAIN_CreateDIBPalette(nullptr), nullptr);

    auto* bmp = new TBitmap();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(4, 2);
    // Painting is expected to start at source column 2, so destination columns 0..1 get source
    // columns 2..3 (white) and column 2 gets source column 4 (black).
    TWAIN_PaintDIB(bmp->GetCanvas()->GetHandle(), 0, 0, 4, 2, h, 2, 0);
    EXPECT_EQ(bmp->GetCanvas()->GetPixels(0, 1), clWhite);  // bottom row, columns 2..3
    EXPECT_EQ(bmp->GetCanvas()->GetPixels(2, 1), clBlack);
    EXPECT_EQ(bmp->GetCanvas()->GetPixels(0, 0), clBlack);
    delete bmp;
}

}  // namespace
