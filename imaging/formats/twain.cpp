// The acquisition engine: loading and calling the source manager, the session's states, the
// modal loop and native transfers, capabilities, and the DIB handles it hands out.

#include "imaging/formats/twain.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/dialogs.h"
#include "framework/dib_reader.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/message_loop.h"

namespace {

// What the scanner module is for, in the messages that say it failed.
const char* const kModuleRole = ", which reaches the scanners through SANE: ";

// Failure codes of the first-failure record.
enum : Integer {
    // Codes 2 to 5 stand for a failed call to the source manager or the source, so RecordError
    // reads a condition code and status text for them. The other codes are the engine's own and
    // get a fixed cause from EngineCause.
    tfGetCapability = 2,
    tfSetCapability = 3,
    tfOpenSource = 4,
    tfEnableSource = 5,
    tfWrongState = 7,
    tfNoContainer = 8,
    tfContainerLock = 9,
    tfContainerType = 10,
    tfItemType = 11,
    tfNoItems = 12,
    tfNoPixelType = 13,
};

// All session state sits in one engine object. State follows the session's steps as this code sets
// them: 1 unloaded, 2 library loaded, 3 manager open, 4 source open, 5 source enabled, 6 transfer
// ready, 7 one image transferred.
struct TTwainEngine {
    // Every state change goes through the open, close and transfer functions below. Nothing sets
    // State directly from outside.
    Integer State = 1;
    HMODULE Library = nullptr;
    DSMENTRYPROC Entry = nullptr;
    TW_IDENTITY App{};
    TW_IDENTITY Source{};
    TW_USERINTERFACE UI{};
    bool HideUI = false;
    // This is the return code of the most recent manager or source call, or TWRC_FAILURE when no
    // entry point is loaded. Error reports read it, so a call made only to ask for status must not
    // leave its own code here.
    TW_UINT16 ResultCode = 0;
    // The count from the last pending-transfers reply.
    Integer Pending = 0;
    // The most recent image received. Once it is non-null the modal loop stops, and
    // TWAIN_AcquireImages returns it.
    HGLOBAL LastImage = nullptr;
    // The images of the current acquisition, up to TwainMaxImages. ClearImageList only resets the
    // count; the handles themselves are not freed here.
    HGLOBAL Images[TwainMaxImages] = {};
    Integer ImageCount = 0;
    TTwainImageHook Hook = nullptr;
    // Kept in step with Hook by TWAIN_SetImageHook and TWAIN_ClearImageHook.
    bool HookArmed = false;
    Integer Available = 0;  // 0 untested, 1 available, -1 not
    // Only the first failure of an acquisition is kept: RecordError ignores later ones until
    // ClearError resets this.
    TTwainFailure Failure;
    std::string LoadError;  // why the last load of the source manager failed
};

// Zeroes the identity first, so no text from an earlier registration survives. The protocol
// version and supported groups are fixed here; the caller supplies only the rest.
void FillAppIdentity(TW_IDENTITY& Id, Integer Major, Integer Minor, Integer Language, Integer Country,
                     const std::string& Version, const std::string& Manufacturer, const std::string& Family,
                     const std::string& Product) {
    Id = TW_IDENTITY{};
    Id.Version.MajorNum = TW_UINT16(Major);
    Id.Version.MinorNum = TW_UINT16(Minor);
    Id.Version.Language = TW_UINT16(Language);
    Id.Version.Country = TW_UINT16(Country);
    TwainSetString(Id.Version.Info, Version);
    Id.ProtocolMajor = 1;
    Id.ProtocolMinor = 6;
    Id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    TwainSetString(Id.Manufacturer, Manufacturer);
    TwainSetString(Id.ProductFamily, Family);
    TwainSetString(Id.ProductName, Product);
}

// The engine is created on first use and never deleted, so no destruction-order problem can reach
// it. Its identity starts with fixed default values until TWAIN_RegisterApplication replaces them.
TTwainEngine& Engine() {
    static TTwainEngine* e = [] {
        auto* engine = new TTwainEngine;
        FillAppIdentity(engine->App, 1, 0, 13, 1, "<?>", "<?>", "<?>", "<?>");
        return engine;
    }();
    return *e;
}

void ErrorBox(const std::string& Text) {
    MessageBox(nullptr, Text, "Scanner Error", MB_ICONWARNING | MB_OK);
}

// Only shows a message box; the caller goes on as if the check had passed.
void CheckAssertion(bool Condition) {
    if (!Condition) MessageBox(nullptr, "Assertion failed", "LMTWAIN", MB_OK);
}

// A null destination addresses the source manager itself. Only TWRC_SUCCESS counts as true, so
// codes such as TWRC_CANCEL or TWRC_XFERDONE give false, and callers that care read ResultCode
// instead.
bool ManagerCall(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data) {
    TTwainEngine& e = Engine();
    if (!e.Entry) {
        e.ResultCode = TWRC_FAILURE;
        return false;
    }
    e.ResultCode = e.Entry(&e.App, nullptr, DG, DAT, MSG, Data);
    return e.ResultCode == TWRC_SUCCESS;
}

// Addresses the open source identified by e.Source. The assertion expects state 4 or higher, that
// is, a source already opened.
bool SourceCall(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data) {
    TTwainEngine& e = Engine();
    CheckAssertion(e.State > 3);
    if (!e.Entry) {
        e.ResultCode = TWRC_FAILURE;
        return false;
    }
    e.ResultCode = e.Entry(&e.App, &e.Source, DG, DAT, MSG, Data);
    return e.ResultCode == TWRC_SUCCESS;
}

void ClearError() {
    Engine().Failure = TTwainFailure{};
}

// What a condition code means, where the source manager gives no text of its own.
std::string ConditionMeaning(Integer Condition) {
    // Used as the fallback cause when the status text is empty, and for errors the engine raises
    // before any call is made.
    switch (Condition) {
        case TWCC_LOWMEMORY: return "there is not enough memory";
        case TWCC_NODS: return "no scanner was found";
        case TWCC_OPERATIONERROR: return "the scanner reported an error";
        case TWCC_BADCAP:
        case TWCC_CAPUNSUPPORTED: return "the scanner does not have that setting";
        case TWCC_CAPBADOPERATION: return "the scanner cannot do that with the setting";
        case TWCC_BADVALUE: return "the scanner does not take that value";
        case TWCC_SEQERROR: return "the scanner was not ready for that step";
        case TWCC_PAPERJAM: return "the paper is jammed";
        case TWCC_BADPROTOCOL:
        case TWCC_BADDEST: return "the scanner module does not know that request";
        default: return "the scanner module gave no reason";
    }
}

// Why the last call failed, as the source manager tells it (its status text: SANE's own, for
// ours) for Condition, the status just read from the manager (ToSource false) or the source;
// else what the condition code means. The last return code stays that of the failed call.
std::string StatusCause(bool ToSource, Integer Condition) {
    TTwainEngine& e = Engine();
    std::string cause;
    TW_STATUSUTF8 status{};
    status.Status.ConditionCode = TW_UINT16(Condition);
    // The entry point is called directly rather than through ManagerCall or SourceCall, so
    // ResultCode keeps the code of the failed call being explained.
    if (e.Entry &&
        e.Entry(&e.App, ToSource ? &e.Source : nullptr, DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &status) == TWRC_SUCCESS &&
        status.UTF8string) {
        if (const auto* text = static_cast<const char*>(GlobalLock(status.UTF8string))) {
            // The text is capped at the smaller of the reported size and the real block size, then
            // strnlen stops at the first NUL. For example, a reported size of 40 in a 32-byte
            // block reads at most 32 bytes.
            const size_t size = std::min<size_t>(status.Size, GlobalSize(status.UTF8string));
            cause.assign(text, strnlen(text, size));
            GlobalUnlock(status.UTF8string);
        }
        // The string block belongs to this code once returned, so it is freed even when locking it
        // failed.
        GlobalFree(status.UTF8string);
    }
    return cause.empty() ? ConditionMeaning(Condition) : cause;
}

// Why the engine itself gave up, for its own failure codes.
std::string EngineCause(Integer Code) {
    switch (Code) {
        case tfWrongState: return "no scanner is open";
        case tfNoPixelType: return "the scanner scans none of the kinds of picture asked for";
        default: return "the scanner's list of the kinds of picture it scans cannot be read";
    }
}

// Records a failure only if none is recorded yet. For call failures (codes 2 to 5) it also saves
// the result code, the condition code and the status text.
void RecordError(Integer Code) {
    TTwainEngine& e = Engine();
    if (e.Failure.Code != 0) return;
    e.Failure.Code = Code;
    if (Code >= 2 && Code <= 5) {
        TW_UINT16 failed = e.ResultCode;
        e.Failure.ResultCode = failed;
        e.Failure.ConditionCode = TWAIN_GetConditionCode();
        // From state 4 up a source is open, so the status is asked of the source; below that, of
        // the manager.
        e.Failure.Cause = StatusCause(e.State >= 4, e.Failure.ConditionCode);
        // TWAIN_GetConditionCode makes its own status call through ManagerCall or SourceCall,
        // which overwrites ResultCode. It is restored here.
        e.ResultCode = failed;  // the failed call stays the last one reported
    } else {
        e.Failure.Cause = EngineCause(Code);
    }
}

// Forgets the list without freeing the handles, which may still be held by callers.
void ClearImageList() {
    Engine().ImageCount = 0;
}

// Looks up the byte size of an item type in TwainItemSizes. Types past the table give 0, which the
// capability functions treat as nothing to copy.
TW_UINT32 ItemSize(TW_UINT16 ItemType) {
    return ItemType < std::size(TwainItemSizes) ? TwainItemSizes[ItemType] : 0;
}

// The proxy window standing in for a caller that gave none.
TForm* CreateProxyWindow() {
    try {
        auto* f = new TForm(nullptr);
        f->SetCaption("Acquire Proxy");
        f->SetBorderStyle(bsSingle);
        f->SetBorderIcons(TBorderIcons{biSystemMenu});
        f->SetPosition(poDefault);
        f->Show();
        return f;
    } catch (...) {
        return nullptr;
    }
}

void DestroyProxyWindow(TForm* Proxy) {
    if (Proxy) Proxy->Free();
}

// Steps 1 and 2 of a native transfer.
void TransferStep() {
    // Asks the source for one native image and sets the state from the return code: XFERDONE and
    // CANCEL lead to 7, where the transfer must still be ended. Any other code drops every pending
    // transfer and goes back to 5.
    TTwainEngine& e = Engine();
    TW_HANDLE image = nullptr;
    SourceCall(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
    switch (e.ResultCode) {
        case TWRC_XFERDONE:
            // A done transfer can still carry a null handle. Only a non-null image is recorded,
            // and only while the list has room.
            if (image && e.ImageCount < TwainMaxImages) {
                Integer index = e.ImageCount;
                e.LastImage = image;
                e.Images[e.ImageCount++] = image;
                // The hook receives the handle and its list index; the handle stays in the list,
                // so the hook must not free it.
                if (e.HookArmed && e.Hook) e.Hook(image, index);
            } else if (image) {
                GlobalFree(image);  // past the list: nobody could ever release it
            }
            e.State = 7;
            break;
        case TWRC_CANCEL:
            if (image) GlobalFree(image);
            e.State = 7;
            break;
        default: {
            // Clears the result, so a failed transfer returns no image and the modal loop keeps
            // waiting.
            e.LastImage = nullptr;
            TW_PENDINGXFERS pending{};
            SourceCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            e.Pending = pending.Count;
            e.State = 5;
            break;
        }
    }
}

// Ends the current transfer. A non-zero remaining count means more images wait, for example count
// 2 gives state 6 and another TransferStep. A count of 0 returns to state 5.
void EndOneTransfer() {
    TTwainEngine& e = Engine();
    TW_PENDINGXFERS pending{};
    SourceCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    e.Pending = pending.Count;
    e.State = pending.Count != 0 ? 6 : 5;
}

// The last image goes to someone else: it leaves the list so no handle there is freed twice.
void DropLastImage(HGLOBAL Dib) {
    // Only the newest entry is checked, so a handle elsewhere in the list is left alone.
    TTwainEngine& e = Engine();
    if (e.ImageCount > 0 && e.Images[e.ImageCount - 1] == Dib) --e.ImageCount;
}

// The header of a locked DIB block and where its parts lie.
struct TLockedDib {
    HGLOBAL Handle = nullptr;
    const Byte* Data = nullptr;
    size_t Size = 0;
    TDibHeader Header;
    bool Valid = false;

    explicit TLockedDib(HGLOBAL Dib) : Handle(Dib) {
        if (!Dib) return;
        Data = static_cast<const Byte*>(GlobalLock(Dib));
        if (!Data) return;
        Size = GlobalSize(Dib);
        Valid = DibReadHeader(Data, Size, Header) == TDibError::None;
    }
    ~TLockedDib() {
        if (Data) GlobalUnlock(Handle);
    }
    TLockedDib(const TLockedDib&) = delete;
    TLockedDib& operator=(const TLockedDib&) = delete;
};

// Without a ColorsUsed value, or with a core header, the count is 2 to the power of BitCount,
// capped at 2^31 so the shift cannot overflow. Counts above 256 give 0, meaning no table is taken
// into account. For example, 8 bits gives 256, 24 bits gives 0, and ColorsUsed 16 gives 16.
Integer ColorCountOf(const TDibHeader& h) {
    Int64 colours;
    if (h.Core || h.ColorsUsed == 0)
        colours = h.BitCount < 31 ? Int64(1) << h.BitCount : Int64(1) << 31;
    else
        colours = h.ColorsUsed;
    return colours > 256 ? 0 : Integer(colours);
}

// Returns an empty name when the dialog is cancelled. A save name without an extension gets
// ".bmp", so "scan" becomes "scan.bmp".
std::string AskFileName(bool Save, const std::string& Filter) {
    std::unique_ptr<TOpenDialog> dialog(Save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
    dialog->SetFilter(Filter);
    if (!dialog->Execute()) return {};
    std::string name = dialog->GetFileName();
    if (Save && !name.empty() && ExtractFileExt(name).empty()) name += ".bmp";
    return name;
}

}  // namespace

// ---- Loading and the session's states --------------------------------------------------------

std::string TWAIN_SourceManagerPath(const std::string& Folder) {
    // A separator is added only when it is missing. For example, "C:/Windows" becomes
    // "C:/Windows/TWAIN_32.DLL", and an empty folder gives the bare file name.
    std::string path = Folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "TWAIN_32.DLL";
}

// Does nothing once loaded (state 2 or higher). Every failure marks the module unavailable and
// leaves its reason in LoadError for TWAIN_LoadFailedMessage.
bool TWAIN_LoadSourceManager() {
    TTwainEngine& e = Engine();
    if (e.State >= 2) return true;
    std::string path = TWAIN_SourceManagerPath(GetWindowsDirectory());
    if (!FileExists(path)) {
        e.LoadError = "the file is not there";
        e.Available = -1;
        return false;
    }
    HMODULE lib = LoadLibrary(path);
    auto entry = lib ? reinterpret_cast<DSMENTRYPROC>(GetProcAddress(lib, "DSM_Entry")) : nullptr;
    if (!entry) {
        // LastLibraryError is read only when LoadLibrary itself failed. A library without the
        // entry point is freed again.
        e.LoadError = lib ? "it has no entry point DSM_Entry" : LastLibraryError();
        if (lib) FreeLibrary(lib);
        e.Available = -1;
        return false;
    }
    e.LoadError.clear();
    e.Library = lib;
    e.Entry = entry;
    e.State = 2;
    e.Available = 1;
    return true;
}

static std::string TWAIN_LoadFailedMessage() {
    return "Unable to load the scanner module " + TWAIN_SourceManagerPath(GetWindowsDirectory()) + kModuleRole +
           Engine().LoadError;
}

// The status is read straight through the entry point, so ResultCode still holds the failed open's
// code. TWCC_BUMMER stands in when no status can be read.
static std::string TWAIN_OpenFailedMessage() {
    TTwainEngine& e = Engine();
    TW_STATUS status{};
    const bool told = e.Entry && e.Entry(&e.App, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS;
    return "Unable to open the scanner module " + TWAIN_SourceManagerPath(GetWindowsDirectory()) + kModuleRole +
           StatusCause(false, told ? status.ConditionCode : TWCC_BUMMER);
}

// The parent window is stored even if opening fails. It returns true at once when the manager is
// already open or a later state is reached.
bool TWAIN_OpenSourceManager(HWND Wnd) {
    TTwainEngine& e = Engine();
    e.UI.hParent = Wnd;
    if (e.State < 2) TWAIN_LoadSourceManager();
    if (e.State == 2) {
        TW_HANDLE parent = Wnd;
        if (ManagerCall(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent)) e.State = 3;
    }
    return e.State >= 3;
}

// A zero Id and an empty product name ask the manager for its default source. Being in state 4 or
// higher already counts as success without reopening.
bool TWAIN_OpenDefaultSource() {
    TTwainEngine& e = Engine();
    if (e.State != 3) return e.State >= 4;
    e.Source.Id = 0;
    e.Source.ProductName[0] = 0;
    if (ManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &e.Source))
        e.State = 4;
    else
        RecordError(tfOpenSource);
    return e.State == 4;
}

// ShowUI follows HideUI, and ModalUI is false, so events reach the source only through the modal
// loop below. Only TWRC_FAILURE counts as failure; any other return code moves on to state 5.
bool TWAIN_EnableSource(HWND Wnd) {
    TTwainEngine& e = Engine();
    if (e.State != 4) return e.State >= 5;
    e.UI.ShowUI = !e.HideUI;
    e.UI.ModalUI = false;
    e.UI.hParent = Wnd;
    SourceCall(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &e.UI);
    if (e.ResultCode == TWRC_FAILURE) {
        RecordError(tfEnableSource);
        return false;
    }
    e.State = 5;
    return true;
}

// Acts only in state 5. It returns true for states 4 and below, so it is harmless after an earlier
// failure, but it returns false in states 6 and 7.
bool TWAIN_DisableSource() {
    TTwainEngine& e = Engine();
    if (e.State == 5 && SourceCall(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &e.UI)) e.State = 4;
    return e.State <= 4;
}

// ResultCode is reset first, so a close with nothing to do reports success rather than an earlier
// failure. It steps down from 5 through 4 to 3.
bool TWAIN_CloseSource() {
    TTwainEngine& e = Engine();
    e.ResultCode = TWRC_SUCCESS;
    if (e.State == 5) TWAIN_DisableSource();
    if (e.State == 4 && ManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &e.Source)) e.State = 3;
    return e.State <= 3;
}

// Closes the source first, so the manager is only closed from state 3.
bool TWAIN_CloseSourceManager(HWND Wnd) {
    TTwainEngine& e = Engine();
    e.ResultCode = TWRC_SUCCESS;
    TWAIN_CloseSource();
    if (e.State == 3) {
        TW_HANDLE parent = Wnd;
        if (ManagerCall(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent)) e.State = 2;
    }
    return e.State <= 2;
}

// Frees the library only from state 2. In any higher state nothing happens and false is returned.
bool TWAIN_UnloadSourceManager() {
    TTwainEngine& e = Engine();
    if (e.State == 2) {
        FreeLibrary(e.Library);
        e.Library = nullptr;
        e.Entry = nullptr;
        e.State = 1;
    }
    return e.State == 1;
}

// ---- The modal loop and transfers ------------------------------------------------------------

void TWAIN_ModalEventLoop() {
    TTwainEngine& e = Engine();
    TMsg msg;
    while (e.State >= 5 && !e.LastImage) {
        if (!GetMessage(msg, nullptr, 0, 0)) {
            // The program is closing: the outer loop must see the quit too.
            PostQuitMessage(Integer(msg.wParam));
            break;
        }
        // A message the source claims must not be dispatched as well; all others go to the
        // program's windows as usual.
        if (!TWAIN_ProcessSourceMessage(msg)) {
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
    }
}

// Hands every message to the source while it is enabled. A ready-transfer event runs all transfers
// inside this call, and a close request disables the source, which ends the modal loop.
bool TWAIN_ProcessSourceMessage(TMsg& Msg) {
    TTwainEngine& e = Engine();
    if (e.State < 5) return false;
    TW_EVENT event{&Msg, MSG_NULL};
    SourceCall(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // TWRC_DSEVENT means the message belonged to the source, whatever TWMessage it produced.
    bool taken = e.ResultCode == TWRC_DSEVENT;
    switch (event.TWMessage) {
        case MSG_XFERREADY:
            e.State = 6;
            TWAIN_DoNativeTransfers();
            break;
        case MSG_CLOSEDSREQ: TWAIN_DisableSource(); break;
        default: break;
    }
    return taken;
}

// Keeps taking images while the state stays 6. Each step either ends its transfer, going back to 6
// if more wait or to 5 if none do, or fails straight to 5.
void TWAIN_DoNativeTransfers() {
    TTwainEngine& e = Engine();
    CheckAssertion(e.State == 6);
    while (e.State == 6) {
        TransferStep();
        if (e.State == 7) EndOneTransfer();
    }
}

// Takes exactly one image, then ends it; with images still pending the state returns to 6.
void TWAIN_TransferOne() {
    CheckAssertion(Engine().State == 6);
    if (Engine().State != 6) return;
    TransferStep();
    TWAIN_EndTransfer();
}

// From 7 it ends the one transfer; from 6 it discards every pending transfer with a reset and
// returns to 5.
void TWAIN_EndTransfer() {
    TTwainEngine& e = Engine();
    if (e.State == 7) {
        EndOneTransfer();
    } else if (e.State == 6) {
        TW_PENDINGXFERS pending{};
        SourceCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        e.Pending = pending.Count;
        e.State = 5;
    }
}

// ---- Pixel types and capabilities ------------------------------------------------------------

TW_UINT32 TWAIN_FilterPixelTypes(Cardinal Mask, TW_UINT32 Count, TW_UINT16* Items) {
    Cardinal offered = 0;
    for (TW_UINT32 i = 0; i < Count; ++i)
        if (Items[i] < 32) offered |= Cardinal(1) << Items[i];
    offered &= Mask;
    TW_UINT32 n = 0;
    for (TW_UINT16 type = 0; type < 32; ++type)
        if (offered & (Cardinal(1) << type)) Items[n++] = type;
    return n;
}

// Types below or equal to TWTY_UINT32 match when their sizes match, so TWTY_INT16 and TWTY_UINT16
// are interchangeable. Larger types match only themselves.
bool TWAIN_ItemTypesCompatible(TW_UINT16 A, TW_UINT16 B) {
    if (A == B) return true;
    return A <= TWTY_UINT32 && B <= TWTY_UINT32 && ItemSize(A) == ItemSize(B);
}

// Needs an open, not yet enabled source (state 4). A zero mask means any pixel type and asks
// nothing. The container returned by MSG_GET is freed here on every path after it arrives.
bool TWAIN_NegotiatePixelTypes(Cardinal PixelTypeMask) {
    TTwainEngine& e = Engine();
    if (e.State != 4) {
        RecordError(tfWrongState);
        return false;
    }
    if (PixelTypeMask == 0) return true;
    TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_DONTCARE16, nullptr};
    if (!SourceCall(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap)) {
        RecordError(tfGetCapability);
        return false;
    }
    if (!cap.hContainer) {
        RecordError(tfNoContainer);
        return false;
    }
    auto* data = static_cast<Byte*>(GlobalLock(cap.hContainer));
    if (!data) {
        RecordError(tfContainerLock);
        GlobalFree(cap.hContainer);
        return false;
    }
    size_t size = GlobalSize(cap.hContainer);
    Integer failure = 0;
    bool sendBack = false;
    // The item list of an array or enumeration (item type first, then the item count) whose items
    // start at ItemsAt. The block's fields are unaligned: they are copied, never referenced.
    auto filterList = [&](size_t ItemsAt) {
        TW_UINT16 itemType;
        TW_UINT32 count;
        std::memcpy(&itemType, data, 2);
        std::memcpy(&count, data + 2, 4);
        if (count == 0) {
            failure = tfNoItems;
        } else if (itemType != TWTY_UINT16 && itemType != TWTY_INT16) {
            failure = tfItemType;
        } else if (ItemsAt + size_t(count) * 2 > size) {
            failure = tfNoItems;  // the source claims more items than it sent
        } else {
            std::vector<TW_UINT16> items(count);
            std::memcpy(items.data(), data + ItemsAt, size_t(count) * 2);
            // The filtered list is written back in place with the smaller count; the block keeps
            // its size.
            count = TWAIN_FilterPixelTypes(PixelTypeMask, count, items.data());
            std::memcpy(data + ItemsAt, items.data(), size_t(count) * 2);
            std::memcpy(data + 2, &count, 4);
            if (count == 0)
                failure = tfNoPixelType;
            else
                sendBack = true;
        }
    };
    if (cap.ConType == TWON_ARRAY && size >= offsetof(TW_ARRAY, ItemList)) {
        filterList(offsetof(TW_ARRAY, ItemList));
    } else if (cap.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
        filterList(offsetof(TW_ENUMERATION, ItemList));
        // The old current and default indices may point past the shortened list, so both are set
        // to the value named none before the list is sent back.
        const TW_UINT32 none = 0xFFFFFFFF;
        if (sendBack) {
            std::memcpy(data + offsetof(TW_ENUMERATION, CurrentIndex), &none, 4);
            std::memcpy(data + offsetof(TW_ENUMERATION, DefaultIndex), &none, 4);
        }
    } else if (cap.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
        TW_UINT32 value;
        std::memcpy(&value, data + offsetof(TW_ONEVALUE, Item), 4);
        if (value >= 32 || !(PixelTypeMask & (Cardinal(1) << value))) failure = tfNoPixelType;
    } else {
        failure = tfContainerType;
    }
    GlobalUnlock(cap.hContainer);
    // The container is sent back only when a list was filtered to a non-empty result, and it is
    // freed after the set either way.
    if (failure == 0 && sendBack && !SourceCall(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap)) failure = tfSetCapability;
    GlobalFree(cap.hContainer);
    if (failure != 0) RecordError(failure);
    return failure == 0;
}

// Works only in state 4 and shows its own message box otherwise. It copies ItemSize(ItemType)
// bytes of Value, at most 4, into a fresh one-value block, and returns 1 on success. A rejected
// set returns 0 without a message.
Integer TWAIN_SetCapOneValue(TW_UINT16 Cap, TW_UINT16 ItemType, TW_UINT32 Value) {
    if (Engine().State != 4) {
        ErrorBox(std::string("Unable to change a scanner setting: ") +
                 (Engine().State < 4 ? "no scanner is open" : "the scanner is scanning"));
        return 0;
    }
    HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    auto* one = block ? static_cast<TW_ONEVALUE*>(GlobalLock(block)) : nullptr;
    if (!one) {
        if (block) GlobalFree(block);
        ErrorBox("Unable to change a scanner setting: " + ConditionMeaning(TWCC_LOWMEMORY));
        return 0;
    }
    one->ItemType = ItemType;
    // An unknown item type has size 0, so nothing is copied and the item stays zeroed from GHND.
    std::memcpy(&one->Item, &Value, std::min<size_t>(ItemSize(ItemType), sizeof(Value)));
    GlobalUnlock(block);
    TW_CAPABILITY cap{Cap, TWON_ONEVALUE, block};
    bool ok = SourceCall(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(block);
    return ok ? 1 : 0;
}

// Value must hold ItemSize(ItemType) bytes. It reads the current item of an enumeration or a
// single value when its type is compatible. For example, a UINT16 enumeration with CurrentIndex 2
// reads 2 bytes at ItemList plus 4. It returns 1 only if bytes were copied.
Integer TWAIN_GetCapCurrent(TW_UINT16 Cap, TW_UINT16 ItemType, void* Value) {
    CheckAssertion(Value != nullptr);
    if (Engine().State < 4) {
        ErrorBox("Unable to read a scanner setting: no scanner is open");
        return 0;
    }
    if (!Value) return 0;
    TW_CAPABILITY cap{Cap, TWON_ONEVALUE, nullptr};
    if (!SourceCall(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) || !cap.hContainer) return 0;
    Integer result = 0;
    if (auto* data = static_cast<const Byte*>(GlobalLock(cap.hContainer))) {
        size_t size = GlobalSize(cap.hContainer), want = ItemSize(ItemType);
        const Byte* item = nullptr;
        if (cap.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
            auto* en = reinterpret_cast<const TW_ENUMERATION*>(data);
            size_t at = offsetof(TW_ENUMERATION, ItemList) + size_t(en->CurrentIndex) * ItemSize(en->ItemType);
            if (en->CurrentIndex < en->NumItems && TWAIN_ItemTypesCompatible(en->ItemType, ItemType) &&
                at + want <= size)
                item = data + at;
        } else if (cap.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
            auto* one = reinterpret_cast<const TW_ONEVALUE*>(data);
            size_t at = offsetof(TW_ONEVALUE, Item);
            if (TWAIN_ItemTypesCompatible(one->ItemType, ItemType) && at + want <= size) item = data + at;
        }
        if (item && want) {
            std::memcpy(Value, item, want);
            result = 1;
        }
        GlobalUnlock(cap.hContainer);
    }
    // The container returned by the get is freed here even when it could not be locked.
    GlobalFree(cap.hContainer);
    return result;
}

namespace {

// Returns 0 when the read fails, so a failure cannot be told from a real value of 0.
Integer GetUInt16Cap(TW_UINT16 Cap) {
    TW_UINT16 value = 0;
    return TWAIN_GetCapCurrent(Cap, TWTY_UINT16, &value) ? value : 0;
}

}  // namespace

Integer TWAIN_SetXferCount(Integer Count) {
    // Count is narrowed to a 16-bit signed value and sent as those bits, so -1 goes out as the
    // INT16 value -1.
    return TWAIN_SetCapOneValue(CAP_XFERCOUNT, TWTY_INT16, TW_UINT16(TW_INT16(Count)));
}
Integer TWAIN_GetCurrentUnits() {
    return GetUInt16Cap(ICAP_UNITS);
}
Integer TWAIN_SetCurrentUnits(Integer Units) {
    return TWAIN_SetCapOneValue(ICAP_UNITS, TWTY_UINT16, TW_UINT16(Units));
}
Integer TWAIN_GetBitDepth() {
    return GetUInt16Cap(ICAP_BITDEPTH);
}
Integer TWAIN_SetBitDepth(Integer Bits) {
    return TWAIN_SetCapOneValue(ICAP_BITDEPTH, TWTY_UINT16, TW_UINT16(Bits));
}
Integer TWAIN_GetPixelType() {
    return GetUInt16Cap(ICAP_PIXELTYPE);
}
Integer TWAIN_SetCurrentPixelType(Integer PixelType) {
    return TWAIN_SetCapOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TW_UINT16(PixelType));
}

// ---- The public operations -------------------------------------------------------------------

Integer TWAIN_SelectImageSource(HWND Wnd) {
    // A null window gets a proxy window, while a non-null window that no longer exists is an
    // error. The manager is always closed and unloaded afterwards, and the chosen identity is not
    // kept, so the result is only 1 if the selection call succeeded, else 0.
    TForm* proxy = nullptr;
    if (!IsWindow(Wnd)) {
        if (Wnd) {
            ErrorBox("Select Scanner: the window to show the list of scanners over is no longer there");
            return 0;
        }
        proxy = CreateProxyWindow();
        if (!proxy) {
            ErrorBox("Select Scanner: unable to create a window for the list of scanners");
            return 0;
        }
        Wnd = proxy;
    }
    Integer result = 0;
    if (!TWAIN_LoadSourceManager()) {
        ErrorBox(TWAIN_LoadFailedMessage());
    } else if (!TWAIN_OpenSourceManager(Wnd)) {
        ErrorBox(TWAIN_OpenFailedMessage());
    } else {
        TW_IDENTITY chosen{};
        result = ManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen) ? 1 : 0;
    }
    TWAIN_CloseSourceManager(Wnd);
    TWAIN_UnloadSourceManager();
    DestroyProxyWindow(proxy);
    return result;
}

HGLOBAL TWAIN_AcquireImages(HWND Wnd, Cardinal PixelTypeMask) {
    TTwainEngine& e = Engine();
    // The image list, the last image and the failure record are reset first, so counts and errors
    // read afterwards belong to this acquisition.
    e.LastImage = nullptr;
    ClearError();
    ClearImageList();
    TForm* proxy = nullptr;
    if (!IsWindow(Wnd)) {
        proxy = CreateProxyWindow();
        Wnd = proxy;
    }
    bool ready = false;
    if (!Wnd)
        ErrorBox("Acquire: unable to create a window for the scanner");
    else if (!TWAIN_LoadSourceManager())
        ErrorBox(TWAIN_LoadFailedMessage());
    else if (!TWAIN_OpenSourceManager(Wnd))
        ErrorBox(TWAIN_OpenFailedMessage());
    else if (!TWAIN_OpenDefaultSource())
        TWAIN_ReportLastError("Unable to open the scanner");
    else if (!TWAIN_NegotiatePixelTypes(PixelTypeMask))
        TWAIN_ReportLastError("Unable to set the kind of picture the scanner scans");
    else if (!TWAIN_EnableSource(Wnd))
        TWAIN_ReportLastError("Unable to start the scanner");
    else
        ready = true;
    // The caller's window is disabled while the source runs, so the loop behaves modally. It is
    // re-enabled only if it still exists.
    if (ready) {
        EnableWindow(Wnd, false);
        TWAIN_ModalEventLoop();
        if (IsWindow(Wnd)) EnableWindow(Wnd, true);
    }
    // The teardown runs on every path and steps down only from whatever state was reached. The
    // images in the list stay valid after the manager is unloaded.
    TWAIN_DisableSource();
    TWAIN_CloseSource();
    TWAIN_CloseSourceManager(Wnd);
    TWAIN_UnloadSourceManager();
    DestroyProxyWindow(proxy);
    return e.LastImage;
}

// A null handle is ignored.
void TWAIN_ReleaseDIB(HGLOBAL Dib) {
    if (Dib) GlobalFree(Dib);
}

Integer TWAIN_GetImageCount() {
    return Engine().ImageCount;
}

// An index outside the current list gives nullptr.
HGLOBAL TWAIN_GetImage(Integer Index) {
    TTwainEngine& e = Engine();
    return Index >= 0 && Index < e.ImageCount ? e.Images[Index] : nullptr;
}

// Returns 0 only when the block cannot be locked.
Integer TWAIN_GetDIBWidth(HGLOBAL Dib) {
    TLockedDib d(Dib);
    return d.Data ? Integer(d.Header.Width) : 0;
}

Integer TWAIN_GetDIBHeight(HGLOBAL Dib) {
    TLockedDib d(Dib);
    return d.Data ? Integer(d.Header.Height) : 0;
}

Integer TWAIN_GetDIBBitCount(HGLOBAL Dib) {
    TLockedDib d(Dib);
    return d.Data ? d.Header.BitCount : 0;
}

// The header must have parsed; a count above 256 comes back as 0.
Integer TWAIN_GetDIBColorCount(HGLOBAL Dib) {
    TLockedDib d(Dib);
    return d.Valid ? ColorCountOf(d.Header) : 0;
}

// The source and destination sizes are equal, so nothing is scaled; XSrc and YSrc pick the part
// shown. The block's start serves as its BITMAPINFO.
void TWAIN_PaintDIB(HDC DC, Integer X, Integer Y, Integer Width, Integer Height, HGLOBAL Dib, Integer XSrc,
                    Integer YSrc) {
    TLockedDib d(Dib);
    TDibBlock block;
    // DibReadBlock locates the pixel rows; a block that does not parse is not painted.
    if (!d.Data || DibReadBlock(d.Data, d.Size, nullptr, 0, block) != TDibError::None) return;
    StretchDIBits(DC, X, Y, Width, Height, XSrc, YSrc, Width, Height, block.Pixels,
                  reinterpret_cast<const BITMAPINFO*>(d.Data), DIB_RGB_COLORS, SRCCOPY);
}

// Copies up to 256 table entries when the whole table lies inside the block. Otherwise it builds
// 256 entries spread over 3 bits of red, 3 of green and 2 of blue. For example, entry 229 gives
// red 255, green 36 and blue 85.
HPALETTE TWAIN_CreateDIBPalette(HGLOBAL Dib) {
    TLockedDib d(Dib);
    if (!d.Data) return nullptr;
    Integer colours = d.Valid ? ColorCountOf(d.Header) : 0;
    if (d.Valid && d.Header.PaletteAt + size_t(colours) * d.Header.PaletteEntry > d.Size) colours = 0;
    Integer entries = colours ? colours : 256;
    std::vector<Byte> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(entries));
    auto* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = WORD(entries);
    for (Integer i = 0; i < entries; ++i) {
        PALETTEENTRY& pe = pal->palPalEntry[i];
        if (colours) {
            const Byte* q = d.Data + d.Header.PaletteAt + size_t(i) * d.Header.PaletteEntry;
            // Table entries store blue, green, red in that order, so they are reversed here.
            pe = {q[2], q[1], q[0], 0};
        } else {
            // 3 bits of red, 3 of green, 2 of blue.
            pe = {Byte((i >> 5) * 255 / 7), Byte(((i >> 2) & 7) * 255 / 7), Byte((i & 3) * 255 / 3), 0};
        }
    }
    return CreatePalette(pal);
}

// The image leaves the list before the clipboard takes it. If the clipboard throws, the handle is
// freed here. Returns 1 on success and 0 on no image or failure.
Integer TWAIN_AcquireToClipboard(HWND Wnd, Cardinal PixelTypeMask) {
    HGLOBAL image = TWAIN_AcquireImages(Wnd, PixelTypeMask);
    if (!image) return 0;
    DropLastImage(image);
    try {
        Clipboard()->SetAsHandle(CF_DIB, image);
        return 1;
    } catch (...) {
        GlobalFree(image);
        return 0;
    }
}

Integer TWAIN_AcquireToFile(HWND Wnd, const std::string& FileName) {
    // A zero mask skips pixel-type negotiation. -1 means no image arrived; other results come from
    // TWAIN_WriteDIBFile. The handle is freed here after writing.
    HGLOBAL image = TWAIN_AcquireImages(Wnd, 0);
    if (!image) return -1;
    Integer result = TWAIN_WriteDIBFile(image, FileName);
    DropLastImage(image);
    GlobalFree(image);
    return result;
}

// Returns 0 when written, -1 when no name is given, -3 for a block that cannot be locked or read
// or whose parts overrun it, and -4 for compression without an image size or a failed write.
Integer TWAIN_WriteDIBFile(HGLOBAL Dib, const std::string& FileName) {
    std::string name = FileName.empty() ? AskFileName(true, "Windows Bitmap (*.bmp)|*.bmp") : FileName;
    if (name.empty()) return -1;
    auto* data = Dib ? static_cast<Byte*>(GlobalLock(Dib)) : nullptr;
    if (!data) return -3;
    struct Unlock {
        HGLOBAL h;
        ~Unlock() { GlobalUnlock(h); }
    } unlock{Dib};
    size_t size = GlobalSize(Dib);
    TDibHeader h;
    if (DibReadHeader(data, size, h) != TDibError::None) return -3;
    if (h.ImageSize == 0) {
        if (h.Compression != BI_RGB && h.Compression != BI_BITFIELDS) return -4;
        // A missing image size is computed from Height times RowBytes. Under an info header it is
        // also stored back into the block, so the written header carries it.
        h.ImageSize = uint32_t(h.Height * Int64(h.RowBytes()));
        if (!h.Core) std::memcpy(data + offsetof(BITMAPINFOHEADER, biSizeImage), &h.ImageSize, 4);
    }
    // The table takes 3 bytes an entry under a core header, 4 otherwise; masks sit before it.
    uint64_t pixelsAt = h.PaletteAt + uint64_t(ColorCountOf(h)) * h.PaletteEntry;
    uint64_t total = pixelsAt + h.ImageSize;
    // The data written must lie inside the block, and the file size must fit the header's 32-bit
    // field.
    if (total > size || total + 14 > 0xFFFFFFFFu) return -3;
    // The 14-byte file header holds the file size at bytes 2 to 5 and the pixel offset at bytes 10
    // to 13; bytes 6 to 9 stay zero.
    std::string file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    uint32_t fileSize = uint32_t(14 + total), offset = uint32_t(14 + pixelsAt);
    std::memcpy(&file[2], &fileSize, 4);
    std::memcpy(&file[10], &offset, 4);
    file.append(reinterpret_cast<const char*>(data), size_t(total));
    return WriteFileAtomically(name, file) ? 0 : -4;
}

// Returns a fixed block that the caller releases with TWAIN_ReleaseDIB, or nullptr on cancel or
// any failure.
HGLOBAL TWAIN_LoadDIBFile(const std::string& FileName) {
    std::string name = FileName.empty() ? AskFileName(false, "Windows Bitmaps (*.bmp)|*.bmp") : FileName;
    if (name.empty()) return nullptr;
    std::ifstream in(name, std::ios::binary);
    if (!in) return nullptr;
    std::vector<Byte> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') return nullptr;
    uint32_t offset;
    std::memcpy(&offset, &file[10], 4);
    const Byte* dib = file.data() + 14;
    size_t dibSize = file.size() - 14;
    TDibHeader h;
    if (DibReadHeader(dib, dibSize, h) != TDibError::None) return nullptr;
    // The packed block: header and colour table, then the rows from where the file header says.
    uint64_t tableEnd = h.PaletteAt + uint64_t(ColorCountOf(h)) * h.PaletteEntry;
    // The pixel offset must lie after the table and within the file. The rows are taken from there
    // to the end of the file.
    if (tableEnd > dibSize || offset < 14 + tableEnd || offset > file.size()) return nullptr;
    std::vector<Byte> packed(dib, dib + tableEnd);
    packed.insert(packed.end(), file.begin() + offset, file.end());
    TDibBlock block;
    // The joined block is parsed once more, so only a block the other DIB functions can read is
    // returned.
    if (DibReadBlock(packed.data(), packed.size(), nullptr, 0, block) != TDibError::None) return nullptr;
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED, packed.size());
    if (!handle) return nullptr;
    // For a GMEM_FIXED block the lock returns the block's own memory.
    std::memcpy(GlobalLock(handle), packed.data(), packed.size());
    GlobalUnlock(handle);
    return handle;
}

// ---- State and settings ----------------------------------------------------------------------

bool TWAIN_IsAvailable() {
    TTwainEngine& e = Engine();
    if (e.Available == 0) {
        if (e.State >= 2)
            e.Available = 1;
        else if (TWAIN_LoadSourceManager())
            TWAIN_UnloadSourceManager();
    }
    return e.Available == 1;
}

Integer TWAIN_GetEngineVersion() {
    return 106;
}
Integer TWAIN_GetState() {
    return Engine().State;
}
bool TWAIN_GetHideUI() {
    return Engine().HideUI;
}
void TWAIN_SetHideUI(bool Value) {
    Engine().HideUI = Value;
}

// Replaces the whole identity sent with every manager and source call made afterwards.
void TWAIN_RegisterApplication(Integer Major, Integer Minor, Integer Language, Integer Country,
                               const std::string& Version, const std::string& Manufacturer, const std::string& Family,
                               const std::string& Product) {
    FillAppIdentity(Engine().App, Major, Minor, Language, Country, Version, Manufacturer, Family, Product);
}

void TWAIN_SetImageHook(TTwainImageHook Hook) {
    Engine().Hook = Hook;
    Engine().HookArmed = Hook != nullptr;
}

void TWAIN_ClearImageHook() {
    Engine().Hook = nullptr;
    Engine().HookArmed = false;
}

Integer TWAIN_GetResultCode() {
    return Engine().ResultCode;
}

// Below state 3 it answers TWCC_SEQERROR without any call. In state 3 it asks the manager, and
// above that the source. It overwrites ResultCode with its own status call.
Integer TWAIN_GetConditionCode() {
    TTwainEngine& e = Engine();
    if (e.State < 3) return TWCC_SEQERROR;
    TW_STATUS status{};
    bool ok = e.State == 3 ? ManagerCall(DG_CONTROL, DAT_STATUS, MSG_GET, &status)
                           : SourceCall(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return ok ? status.ConditionCode : TWCC_BUMMER;
}

// The first recorded cause is appended after a colon; with none, only Text is shown.
void TWAIN_ReportLastError(const std::string& Text) {
    const std::string& cause = Engine().Failure.Cause;
    ErrorBox(cause.empty() ? Text : Text + ": " + cause);
}

// Returns a copy of the record, so a later ClearError does not change it.
TTwainFailure TWAIN_LastFailure() {
    return Engine().Failure;
}
