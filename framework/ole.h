#pragma once
// Drag and drop between programs, in the shape of the system's object interfaces: a drag source
// and its data object (IDropSource, IDataObject, IEnumFORMATETC), drop targets registered on
// windows (IDropTarget), their values and result codes, and the reference-counted object that
// implements them (TInterfacedObject). The Qt backend (framework/qt/ole_qt.cpp) runs the drags on
// QDrag and hands the drop events of registered windows to their targets.
//
// Between programs a drag carries MIME formats: the file list (CF_HDROP, a DROPFILES block here)
// travels as "text/uri-list", formats registered by name under those names
// (MimeTypeOfClipboardFormat). A drop hands the target a data object over what arrived.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/clipboard.h"
#include "framework/object.h"

using HRESULT = int32_t;
using ULONG = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003);
constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064);
constexpr HRESULT DV_E_TYMED = HRESULT(0x80040069);
constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = HRESULT(0x80040102);
inline bool SUCCEEDED(HRESULT R) {
    return R >= 0;
}
inline bool FAILED(HRESULT R) {
    return R < 0;
}

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
// The key state of drag and drop (MK_LBUTTON ... in messages.h) adds the Alt key.
constexpr DWORD MK_ALT = 0x0020;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;

// Interface ids are compared by address.
struct IID {
    const char* Name;
};
inline bool operator==(const IID& A, const IID& B) {
    return &A == &B;
}
extern const IID IID_IUnknown;
extern const IID IID_IDataObject;
extern const IID IID_IDropSource;
extern const IID IID_IDropTarget;
extern const IID IID_IEnumFORMATETC;

struct DVTARGETDEVICE;
struct POINTL {
    LONG x = 0;
    LONG y = 0;
};
struct FORMATETC {
    UINT cfFormat = 0;
    DVTARGETDEVICE* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& Iid, void** Object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    HGLOBAL hGlobal = nullptr;
    IUnknown* pUnkForRelease = nullptr;
};
// Frees the medium's block (or releases its release object) and empties it.
void ReleaseStgMedium(STGMEDIUM* Medium);
// A shareable, moveable block holding a copy of Size bytes; nullptr without memory.
HGLOBAL GlobalAllocBytes(const void* Data, size_t Size);

class IAdviseSink;
class IEnumSTATDATA;

class IEnumFORMATETC : public virtual IUnknown {
public:
    virtual HRESULT Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) = 0;
    virtual HRESULT Skip(ULONG Count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** Enum) = 0;
};

class IDataObject : public virtual IUnknown {
public:
    virtual HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) = 0;
    virtual HRESULT GetDataHere(const FORMATETC& Format, STGMEDIUM& Medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC& Format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(const FORMATETC& In, FORMATETC& Out) = 0;
    virtual HRESULT SetData(const FORMATETC& Format, STGMEDIUM& Medium, BOOL Release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) = 0;
    virtual HRESULT DAdvise(const FORMATETC& Format, DWORD Flags, IAdviseSink* Sink, DWORD* Connection) = 0;
    virtual HRESULT DUnadvise(DWORD Connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** Enum) = 0;
};

class IDropSource : public virtual IUnknown {
public:
    virtual HRESULT QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) = 0;
    virtual HRESULT GiveFeedback(DWORD Effect) = 0;
};

class IDropTarget : public virtual IUnknown {
public:
    // Effect holds the effects the source allows on the way in and the target's answer on the
    // way out.
    virtual HRESULT DragEnter(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) = 0;
    virtual HRESULT DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) = 0;
};

// A reference-counted object: it starts at 0 references and frees itself (Free) when Release
// brings the count back to 0. QueryInterface answers the interfaces the class derives from.
class TInterfacedObject : public TObject, public virtual IUnknown {
    LUMORA_CLASS(TInterfacedObject, TObject)
public:
    HRESULT QueryInterface(const IID& Iid, void** Object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    Integer GetRefCount() const { return Integer(FRefCount); }

protected:
    uint32_t FRefCount = 0;
};

// A list of formats, one after the other (a data object's EnumFormatEtc).
class TEnumFormatEtc : public TInterfacedObject, public IEnumFORMATETC {
    LUMORA_CLASS(TEnumFormatEtc, TInterfacedObject)
public:
    TEnumFormatEtc(const FORMATETC* Formats, Integer Count, Integer Position = 0);
    HRESULT Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) override;
    HRESULT Skip(ULONG Count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** Enum) override;

private:
    std::vector<FORMATETC> FFormats;
    size_t FPosition;
};

// The interface Iid of an object when it implements it (nullptr otherwise); no reference taken.
void* InterfaceOf(IUnknown* Object, const IID& Iid);
// The parts of IUnknown every object shares: QueryInterface through InterfaceOf, and a count
// changed atomically (the new count is answered).
HRESULT QueryInterfaceOf(IUnknown* Object, const IID& Iid, void** Result);
ULONG AddReference(uint32_t& Count);
ULONG DropReference(uint32_t& Count);

HRESULT OleInitialize(void* Reserved);
void OleUninitialize();
// Lock: one reference more, held for the outside; unlock gives it back.
HRESULT CoLockObjectExternal(IUnknown* Object, BOOL Lock, BOOL LastUnlockReleases);

// Runs a drag of Data out of the program until it is dropped or cancelled. Effect is what the
// drop took. DRAGDROP_S_DROP, DRAGDROP_S_CANCEL (Esc, or no target took it) or an error. The
// source hears each change of effect (GiveFeedback) and, once the drop is done,
// QueryContinueDrag without buttons (it cannot stop a drop that other programs already took).
HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD* Effect);
// Makes Target the drop target of Wnd (one target per window; it keeps a reference). Drags over
// a window without a target go to its nearest parent that has one. The registration stays when
// the window is made again (RecreateWnd) and goes with the window.
HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target);
HRESULT RevokeDragDrop(HWND Wnd);
// The target registered on Wnd itself, or nullptr.
IDropTarget* DropTargetOf(HWND Wnd);

// What a drag carries between programs: MIME types and their bytes.
struct TDragOffer {
    std::vector<std::pair<std::string, std::string>> Formats;
    DWORD Allowed = DROPEFFECT_COPY;
    const std::string* Find(const std::string& Mime) const;
    void Set(const std::string& Mime, std::string Bytes);
};
// The offer of a data object: every format it enumerates, rendered now (formats that fail to
// render are left out), the file list as "text/uri-list".
TDragOffer DragOfferOf(IDataObject* Data, DWORD OkEffects);
// A data object over an offer that arrived: the file list is offered as CF_HDROP (a DROPFILES
// block) when "text/uri-list" or "x-special/gnome-copied-files" lists local files and nothing
// else; formats registered by name under their names. It takes one reference for the caller.
IDataObject* NewOfferDataObject(TDragOffer Offer);

// Tests: drags run through Loop instead of the window system. It gets the offer and answers the
// effect the drop took (DROPEFFECT_NONE: cancelled); an empty function restores the real drags.
void SetDragLoopForTesting(std::function<DWORD(const TDragOffer& Offer)> Loop);

namespace lumora_detail {
// The window system's part (framework/qt/ole_qt.cpp).
DWORD RunDragLoop(const TDragOffer& Offer, IDropSource* Source);
void AcceptDropsOn(TWinControl* Control, bool Accept);
// A window was destroyed: its registration goes.
void ForgetDropTarget(TWinControl* Control);
}  // namespace lumora_detail
