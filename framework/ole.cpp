/*
 * Implements the drag-and-drop object layer: the interface lookup and atomic reference count
 * shared by all objects, a table of drop targets keyed by window, conversion between data objects
 * and MIME offers, a data object over an offer that arrived, and the drag call. Outgoing data goes
 * from DoDragDrop through DragOfferOf, which renders every HGLOBAL format at once and rewrites
 * CF_HDROP as a URI list, then to the test loop when one is set or else to RunDragLoop. Incoming
 * data is wrapped by NewOfferDataObject, whose GetData makes a fresh HGLOBAL block on each call.
 * The target table and the test loop are function-local statics shared by every call.
 */
#include "framework/ole.h"

#include <cstring>
#include <map>

#include "framework/drop_files.h"

// Equality compares addresses, so the names are labels only and a copy of one of these objects
// never matches it.
const IID IID_IUnknown{"IUnknown"};
const IID IID_IDataObject{"IDataObject"};
const IID IID_IDropSource{"IDropSource"};
const IID IID_IDropTarget{"IDropTarget"};
const IID IID_IEnumFORMATETC{"IEnumFORMATETC"};

// With a release object set, the block is left to that object. The medium is reset afterwards, so
// a second call does nothing.
void ReleaseStgMedium(STGMEDIUM* Medium) {
    if (!Medium) return;
    if (Medium->pUnkForRelease) {
        Medium->pUnkForRelease->Release();
    } else if (Medium->tymed == TYMED_HGLOBAL && Medium->hGlobal) {
        GlobalFree(Medium->hGlobal);
    }
    *Medium = STGMEDIUM{};
}

HGLOBAL GlobalAllocBytes(const void* Data, size_t Size) {
    // A zero Size skips the copy, so Data is not read in that case.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, Size);
    if (!h) return nullptr;
    if (Size) {
        std::memcpy(GlobalLock(h), Data, Size);
        GlobalUnlock(h);
    }
    return h;
}

// IUnknown is a virtual base, so dynamic_cast finds the interface's subobject, or null when the
// class does not derive from it.
void* InterfaceOf(IUnknown* Object, const IID& Iid) {
    if (!Object) return nullptr;
    if (Iid == IID_IUnknown) return Object;
    if (Iid == IID_IDataObject) return dynamic_cast<IDataObject*>(Object);
    if (Iid == IID_IDropSource) return dynamic_cast<IDropSource*>(Object);
    if (Iid == IID_IDropTarget) return dynamic_cast<IDropTarget*>(Object);
    if (Iid == IID_IEnumFORMATETC) return dynamic_cast<IEnumFORMATETC*>(Object);
    return nullptr;
}

// On failure *Result is null and no reference is taken; on success the object's one shared count
// goes up by one.
HRESULT QueryInterfaceOf(IUnknown* Object, const IID& Iid, void** Result) {
    if (!Result) return E_POINTER;
    *Result = InterfaceOf(Object, Iid);
    if (!*Result) return E_NOINTERFACE;
    Object->AddRef();
    return S_OK;
}

ULONG AddReference(uint32_t& Count) {
    return __atomic_add_fetch(&Count, 1, __ATOMIC_SEQ_CST);
}
ULONG DropReference(uint32_t& Count) {
    return __atomic_sub_fetch(&Count, 1, __ATOMIC_SEQ_CST);
}

HRESULT TInterfacedObject::QueryInterface(const IID& Iid, void** Object) {
    return QueryInterfaceOf(this, Iid, Object);
}

ULONG TInterfacedObject::AddRef() {
    return AddReference(FRefCount);
}

// Objects start at 0, so the creator must AddRef before the first Release. The count is kept in n
// before Free, so nothing of the object is read afterwards.
ULONG TInterfacedObject::Release() {
    const ULONG n = DropReference(FRefCount);
    if (n == 0) Free();
    return n;
}

HRESULT OleInitialize(void*) {
    return S_OK;
}
void OleUninitialize() {}

// The third argument is ignored. Unlocking is a plain Release, which frees the object if it held
// the last reference.
HRESULT CoLockObjectExternal(IUnknown* Object, BOOL Lock, BOOL) {
    if (!Object) return E_INVALIDARG;
    if (Lock)
        Object->AddRef();
    else
        Object->Release();
    return S_OK;
}

// ---- Registered targets ----------------------------------------------------------------------

namespace {

std::map<TWinControl*, IDropTarget*>& DropTargets() {
    static std::map<TWinControl*, IDropTarget*> t;
    return t;
}

std::function<DWORD(const TDragOffer&)>& TestLoop() {
    static std::function<DWORD(const TDragOffer&)> loop;
    return loop;
}

}  // namespace

// A second registration on the same window is refused and the first target kept. The reference
// taken here is given back by RevokeDragDrop or ForgetDropTarget.
HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target) {
    if (!Wnd) return DRAGDROP_E_INVALIDHWND;
    if (!Target) return E_INVALIDARG;
    if (DropTargets().count(Wnd)) return DRAGDROP_E_ALREADYREGISTERED;
    Target->AddRef();
    DropTargets()[Wnd] = Target;
    lumora_detail::AcceptDropsOn(Wnd, true);
    return S_OK;
}

// The entry is erased before Release, because Release may free the target and the table must not
// keep a freed pointer.
HRESULT RevokeDragDrop(HWND Wnd) {
    auto it = DropTargets().find(Wnd);
    if (it == DropTargets().end()) return DRAGDROP_E_NOTREGISTERED;
    IDropTarget* target = it->second;
    DropTargets().erase(it);
    lumora_detail::AcceptDropsOn(Wnd, false);
    target->Release();
    return S_OK;
}

IDropTarget* DropTargetOf(HWND Wnd) {
    auto it = DropTargets().find(Wnd);
    return it == DropTargets().end() ? nullptr : it->second;
}

// Unlike RevokeDragDrop, this does not call AcceptDropsOn, since the window is already destroyed.
void lumora_detail::ForgetDropTarget(TWinControl* Control) {
    auto it = DropTargets().find(Control);
    if (it == DropTargets().end()) return;
    IDropTarget* target = it->second;
    DropTargets().erase(it);
    target->Release();
}

// ---- Offers ----------------------------------------------------------------------------------

const std::string* TDragOffer::Find(const std::string& Mime) const {
    // Set keeps one entry per MIME type in order of first arrival, so the first match is the only
    // one.
    for (auto& [m, bytes] : Formats)
        if (m == Mime) return &bytes;
    return nullptr;
}

void TDragOffer::Set(const std::string& Mime, std::string Bytes) {
    for (auto& [m, bytes] : Formats)
        if (m == Mime) {
            bytes = std::move(Bytes);
            return;
        }
    Formats.emplace_back(Mime, std::move(Bytes));
}

namespace {

// Consumes the medium: it is always released, and media that are not HGLOBAL give an empty string.
// GlobalSize bytes are copied.
std::string BytesOfMedium(STGMEDIUM& Medium) {
    std::string bytes;
    if (Medium.tymed == TYMED_HGLOBAL && Medium.hGlobal) {
        const size_t n = GlobalSize(Medium.hGlobal);
        if (const void* p = GlobalLock(Medium.hGlobal)) {
            bytes.assign(static_cast<const char*>(p), n);
            GlobalUnlock(Medium.hGlobal);
        }
    }
    ReleaseStgMedium(&Medium);
    return bytes;
}

}  // namespace

// An object that cannot enumerate gives an offer with no formats. Formats that are not HGLOBAL or
// fail GetData are skipped. A CF_HDROP block that does not parse is dropped, and other formats are
// kept only when registered by name. A later format with the same MIME type overwrites an earlier
// one.
TDragOffer DragOfferOf(IDataObject* Data, DWORD OkEffects) {
    TDragOffer offer;
    offer.Allowed = OkEffects;
    IEnumFORMATETC* formats = nullptr;
    if (!Data || FAILED(Data->EnumFormatEtc(DATADIR_GET, &formats)) || !formats) return offer;
    FORMATETC f;
    ULONG fetched = 0;
    // A successful call that fetched nothing also ends the loop.
    while (formats->Next(1, &f, &fetched) == S_OK && fetched == 1) {
        if (!(f.tymed & TYMED_HGLOBAL)) continue;
        STGMEDIUM medium;
        if (FAILED(Data->GetData(f, medium))) continue;
        std::string bytes = BytesOfMedium(medium);
        if (f.cfFormat == CF_HDROP) {
            std::vector<std::string> paths;
            if (ReadDropFiles(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), paths))
                offer.Set("text/uri-list", WriteUriList(paths));
        } else if (!GetClipboardFormatName(f.cfFormat).empty()) {
            offer.Set(MimeTypeOfClipboardFormat(f.cfFormat), std::move(bytes));
        }
    }
    formats->Release();
    return offer;
}

// ---- The data object of a drop ---------------------------------------------------------------

namespace {

class TOfferDataObject : public TInterfacedObject, public IDataObject {
    LUMORA_CLASS(TOfferDataObject, TInterfacedObject)
public:
    explicit TOfferDataObject(TDragOffer Offer) : FOffer(std::move(Offer)) {
        std::vector<std::string> paths;
        bool cut = false;
        // The URI list wins over the GNOME list. If it does not parse, the GNOME list is tried
        // instead. The cut flag is read but not kept.
        if (const std::string* list = FOffer.Find("text/uri-list"); list && ReadUriList(*list, paths)) {
            FFiles = paths;
        } else if (const std::string* copied = FOffer.Find("x-special/gnome-copied-files");
                   copied && ReadGnomeCopiedFiles(*copied, paths, cut)) {
            FFiles = paths;
        }
    }
    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override {
        HRESULT r = QueryGetData(Format);
        if (r != S_OK) return r;
        std::string bytes;
        if (Format.cfFormat == CF_HDROP) {
            std::vector<uint8_t> block = WriteDropFiles(FFiles);
            bytes.assign(block.begin(), block.end());
        } else {
            // Find cannot be null here, because QueryGetData has just confirmed this format.
            bytes = *FOffer.Find(MimeTypeOfClipboardFormat(Format.cfFormat));
        }
        HGLOBAL h = GlobalAllocBytes(bytes.data(), bytes.size());
        if (!h) return E_OUTOFMEMORY;
        // With no release object, the caller owns the block and ReleaseStgMedium frees it.
        Medium = STGMEDIUM{TYMED_HGLOBAL, h, nullptr};
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
    HRESULT QueryGetData(const FORMATETC& Format) override {
        if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
        if (!(Format.tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        if (Format.cfFormat == CF_HDROP) return FFiles.empty() ? DV_E_FORMATETC : S_OK;
        if (GetClipboardFormatName(Format.cfFormat).empty()) return DV_E_FORMATETC;
        return FOffer.Find(MimeTypeOfClipboardFormat(Format.cfFormat)) ? S_OK : DV_E_FORMATETC;
    }
    // Only ptd of Out is written; its other fields are left as the caller gave them.
    HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& Out) override {
        Out.ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT SetData(const FORMATETC&, STGMEDIUM&, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override {
        if (!Enum) return E_POINTER;
        *Enum = nullptr;
        if (Direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        // CF_HDROP comes first. After it come formats mapped into the registered-format range
        // starting at 0xC000, which is where names registered with the clipboard go.
        if (!FFiles.empty()) formats.push_back(FORMATETC{CF_HDROP});
        for (auto& [mime, bytes] : FOffer.Formats) {
            const UINT id = ClipboardFormatOfMimeType(mime);
            if (id >= 0xC000) formats.push_back(FORMATETC{id});
        }
        *Enum = new TEnumFormatEtc(formats.data(), Integer(formats.size()));
        (*Enum)->AddRef();
        return S_OK;
    }
    HRESULT DAdvise(const FORMATETC&, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA** Enum) override {
        if (Enum) *Enum = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    TDragOffer FOffer;
    std::vector<std::string> FFiles;
};

}  // namespace

// The single reference taken here belongs to the caller.
IDataObject* NewOfferDataObject(TDragOffer Offer) {
    auto* d = new TOfferDataObject(std::move(Offer));
    d->AddRef();
    return d;
}

// ---- Drags -----------------------------------------------------------------------------------

void SetDragLoopForTesting(std::function<DWORD(const TDragOffer& Offer)> Loop) {
    TestLoop() = std::move(Loop);
}

// An empty offer fails before any drag. Both objects are held for the loop, and the catch releases
// them before rethrowing. The effect is masked by OkEffects: with OkEffects COPY (1) and a loop
// answering MOVE (2), 2 & 1 is 0, so the drag counts as cancelled.
HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD* Effect) {
    if (!Data || !Source || !Effect) return E_INVALIDARG;
    *Effect = DROPEFFECT_NONE;
    // What leaves the program is rendered before the drag starts: a target that reads it after
    // the drag has ended still gets it whole.
    TDragOffer offer = DragOfferOf(Data, OkEffects);
    if (offer.Formats.empty()) return E_UNEXPECTED;
    Data->AddRef();
    Source->AddRef();
    DWORD taken = DROPEFFECT_NONE;
    try {
        taken = TestLoop() ? TestLoop()(offer) : lumora_detail::RunDragLoop(offer, Source);
    } catch (...) {
        Source->Release();
        Data->Release();
        throw;
    }
    taken &= OkEffects;
    HRESULT result = DRAGDROP_S_CANCEL;
    if (taken == DROPEFFECT_NONE) {
        // The source is told that Escape was pressed; its answer is not used.
        Source->QueryContinueDrag(true, 0);
    } else {
        Source->GiveFeedback(taken);
        Source->QueryContinueDrag(false, 0);
        *Effect = taken;
        result = DRAGDROP_S_DROP;
    }
    Source->Release();
    Data->Release();
    return result;
}

// ---- TEnumFormatEtc --------------------------------------------------------------------------

TEnumFormatEtc::TEnumFormatEtc(const FORMATETC* Formats, Integer Count, Integer Position)
    : FFormats(Formats, Formats + Count), FPosition(size_t(Position)) {}

// Copies up to Count formats. With 3 formats at position 2 and Count 2, one is copied, Fetched is
// 1 and the result is S_FALSE.
HRESULT TEnumFormatEtc::Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) {
    ULONG n = 0;
    while (n < Count && FPosition < FFormats.size()) Formats[n++] = FFormats[FPosition++];
    if (Fetched) *Fetched = n;
    return n == Count ? S_OK : S_FALSE;
}

HRESULT TEnumFormatEtc::Skip(ULONG Count) {
    // A skip past the end leaves the position at the end and answers S_FALSE.
    const bool enough = FFormats.size() - FPosition >= Count;
    FPosition = enough ? FPosition + Count : FFormats.size();
    return enough ? S_OK : S_FALSE;
}

HRESULT TEnumFormatEtc::Reset() {
    FPosition = 0;
    return S_OK;
}

// The clone copies the list and the position, then moves on independently of this one.
HRESULT TEnumFormatEtc::Clone(IEnumFORMATETC** Enum) {
    if (!Enum) return E_POINTER;
    *Enum = new TEnumFormatEtc(FFormats.data(), Integer(FFormats.size()), Integer(FPosition));
    (*Enum)->AddRef();
    return S_OK;
}
