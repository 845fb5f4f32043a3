/*
 * Acts as an OLE drag source and data object over a list of files. DropClipboardFormats registers
 * the extra clipboard formats once, initialising OLE on first use. TDropSource::Execute runs
 * DoDragDrop with the object as both source and data. GiveFeedback records the effect the target
 * currently shows, and QueryContinueDrag uses that effect to decide, when the button is released,
 * whether to drop. TDropFileSource offers three formats, each built on demand from FFiles, and
 * BuildShellIDListArray lays out the shell ID list block.
 */
#include "components/drop_source.h"

#include "framework/byte_order.h"
#include "framework/clipboard.h"
#include "framework/drop_files.h"
#include "framework/file_utils.h"
#include "platform/shell_namespace.h"

const TDropClipboardFormats& DropClipboardFormats() {
    static const TDropClipboardFormats formats = [] {
        OleInitialize(nullptr);
        TDropClipboardFormats f;
        f.FileContents = RegisterClipboardFormat("FileContents");
        f.FileGroupDescriptor = RegisterClipboardFormat("FileGroupDescriptor");
        f.IDList = RegisterClipboardFormat("Shell IDList Array");
        f.PreferredDropEffect = RegisterClipboardFormat("Preferred DropEffect");
        f.URL = RegisterClipboardFormat("UniformResourceLocator");
        return f;
    }();
    return formats;
}

// ---- TInterfacedComponent --------------------------------------------------------------------

HRESULT TInterfacedComponent::QueryInterface(const IID& Iid, void** Object) {
    return QueryInterfaceOf(this, Iid, Object);
}

ULONG TInterfacedComponent::AddRef() {
    return AddReference(FRefCount);
}

ULONG TInterfacedComponent::Release() {
    const ULONG n = DropReference(FRefCount);
    // The count is held in the local n, so it is still returned after Free.
    if (n == 0) Free();
    return n;
}

// ---- TDropSource -----------------------------------------------------------------------------

TDropSource::TDropSource(TComponent* AOwner) : TInterfacedComponent(AOwner) {
    // Holds the object's first reference; the object lives until Release takes it back to zero.
    AddRef();
    DropClipboardFormats();
}

// Answers 0 for copy, 1 for move, 2 for link, 3 for a cancelled drag or no allowed effect, 4 for
// out of memory and 5 for any other failure.
Integer TDropSource::Execute() {
    DWORD effect = DROPEFFECT_NONE;
    const DWORD allowed = EffectsOf(FDragtypes);
    const HRESULT r = DoDragDrop(this, this, allowed, &effect);
    if (r == E_OUTOFMEMORY) return 4;
    if (r == DRAGDROP_S_CANCEL) return 3;
    if (r != DRAGDROP_S_DROP) return 5;
    // An effect the target reports outside the allowed ones is not taken.
    effect &= allowed;
    if (effect & DROPEFFECT_COPY) return 0;
    if (effect & DROPEFFECT_MOVE) return 1;
    if (effect & DROPEFFECT_LINK) return 2;
    return 3;
}

HRESULT TDropSource::GetDataHere(const FORMATETC&, STGMEDIUM&) {
    return E_NOTIMPL;
}

HRESULT TDropSource::QueryGetData(const FORMATETC& Format) {
    for (Integer i = 0; i < FFormatCount; ++i) {
        const FORMATETC& f = FFormats[i];
        // A format matches when the clipboard format and aspect are equal and the two share at
        // least one storage medium bit.
        if (f.cfFormat == Format.cfFormat && f.dwAspect == Format.dwAspect && (f.tymed & Format.tymed)) return S_OK;
    }
    return E_FAIL;
}

HRESULT TDropSource::GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& Out) {
    Out.ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT TDropSource::SetData(const FORMATETC&, STGMEDIUM&, BOOL) {
    return E_NOTIMPL;
}

HRESULT TDropSource::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) {
    if (!Enum) return E_POINTER;
    *Enum = nullptr;
    if (Direction == DATADIR_SET) return E_NOTIMPL;
    if (Direction != DATADIR_GET) return E_INVALIDARG;
    *Enum = new TEnumFormatEtc(FFormats, FFormatCount);
    (*Enum)->AddRef();
    return S_OK;
}

HRESULT TDropSource::DAdvise(const FORMATETC&, DWORD, IAdviseSink*, DWORD*) {
    return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT TDropSource::DUnadvise(DWORD) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TDropSource::EnumDAdvise(IEnumSTATDATA** Enum) {
    if (Enum) *Enum = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TDropSource::QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) {
    if (EscapePressed) return DRAGDROP_S_CANCEL;
    // The drag goes on while either mouse button is held; a release decides the drop.
    if (KeyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
    bool hasType = true;
    TDragType type = dtCopy;
    // The effect last recorded by GiveFeedback picks the type, trying copy, then move, then link.
    if (FCurrentEffect & DROPEFFECT_COPY)
        type = dtCopy;
    else if (FCurrentEffect & DROPEFFECT_MOVE)
        type = dtMove;
    else if (FCurrentEffect & DROPEFFECT_LINK)
        type = dtLink;
    else
        hasType = false;
    bool continueDrop = true;
    // OnDrop runs only for a type in FDragtypes and may clear continueDrop to cancel. A type
    // outside FDragtypes still drops, without the event.
    if (hasType && FDragtypes.Contains(type) && OnDrop) OnDrop(this, type, continueDrop);
    return hasType && continueDrop ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

HRESULT TDropSource::GiveFeedback(DWORD Effect) {
    // Kept for QueryContinueDrag and for the PreferredDropEffect data.
    FCurrentEffect = Effect;
    if (OnFeedback) OnFeedback(this, Integer(Effect));
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- TDropFileSource -------------------------------------------------------------------------

TDropFileSource::TDropFileSource(TComponent* AOwner) : TDropSource(AOwner), FFiles(new TStringList) {
    const TDropClipboardFormats& f = DropClipboardFormats();
    // All three formats are offered as content in global memory, matching the checks in GetData.
    FFormats[0] = FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FFormats[1] = FORMATETC{f.IDList, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FFormats[2] = FORMATETC{f.PreferredDropEffect, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FFormatCount = 3;
}

TDropFileSource::~TDropFileSource() {
    delete FFiles;
}

namespace {

std::vector<std::string> PathsOf(TStrings* List) {
    std::vector<std::string> paths;
    for (Integer i = 0; i < List->GetCount(); ++i) paths.push_back(List->Get(i));
    return paths;
}

// Copies the bytes into a new global block. With no release interface, the receiver of the medium
// frees it.
HRESULT Deliver(const std::vector<uint8_t>& Bytes, STGMEDIUM& Medium) {
    HGLOBAL h = GlobalAllocBytes(Bytes.data(), Bytes.size());
    if (!h) return E_OUTOFMEMORY;
    Medium = STGMEDIUM{TYMED_HGLOBAL, h, nullptr};
    return S_OK;
}

void PutItemList(std::vector<uint8_t>& Block, const TItemIDList& List) {
    for (const std::string& step : List) {
        // Each step is prefixed by a two-byte little-endian size that includes those two bytes; a
        // 5-byte step gives 7, 0 and then the step. Two zero bytes end the list.
        const size_t size = 2 + step.size();
        Block.push_back(uint8_t(size));
        Block.push_back(uint8_t(size >> 8));
        Block.insert(Block.end(), step.begin(), step.end());
    }
    Block.push_back(0);
    Block.push_back(0);
}

}  // namespace

HRESULT TDropFileSource::GetData(const FORMATETC& Format, STGMEDIUM& Medium) {
    // The medium is emptied first, so a refused request hands back nothing.
    Medium = STGMEDIUM{};
    if (Format.dwAspect != DVASPECT_CONTENT || !(Format.tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    if (FFiles->GetCount() == 0) return E_UNEXPECTED;
    const TDropClipboardFormats& f = DropClipboardFormats();
    if (Format.cfFormat == CF_HDROP) return Deliver(WriteDropFiles(PathsOf(FFiles)), Medium);
    if (Format.cfFormat == f.IDList) {
        std::vector<uint8_t> block;
        if (!BuildShellIDListArray(PathsOf(FFiles), block)) return E_OUTOFMEMORY;
        return Deliver(block, Medium);
    }
    if (Format.cfFormat == f.PreferredDropEffect) {
        std::vector<uint8_t> effect(4);
        // The current effect goes out as four little-endian bytes.
        StoreLE32(effect.data(), FCurrentEffect);
        return Deliver(effect, Medium);
    }
    return DV_E_FORMATETC;
}

bool TDropFileSource::CopyToClipboard() {
    STGMEDIUM medium;
    if (GetData(FORMATETC{CF_HDROP}, medium) != S_OK) return false;
    Clipboard()->SetAsHandle(CF_HDROP, medium.hGlobal);
    return true;
}

// Every file must lie directly in the first file's folder, or the block stays empty and the result
// is false.
bool BuildShellIDListArray(const std::vector<std::string>& Files, std::vector<uint8_t>& Block) {
    Block.clear();
    if (Files.empty()) return false;
    const std::string folder = ExtractFileDir(Files[0]);
    std::shared_ptr<TShellFolder> desktop = TShellFolder::Desktop();
    TItemIDList folderList;
    if (folder.empty() || !desktop->ParseDisplayName(folder, folderList)) return false;
    std::shared_ptr<TShellFolder> shellFolder = desktop->BindToObject(folderList);
    if (!shellFolder) return false;
    std::vector<TItemIDList> items;
    for (const std::string& file : Files) {
        // A file of another folder is not taken for a namesake in this one.
        TItemIDList item;
        if (ExtractFileDir(file) != folder || !shellFolder->ParseDisplayName(ExtractFileName(file), item)) return false;
        items.push_back(std::move(item));
    }
    const size_t n = items.size();
    std::vector<uint8_t> lists;
    std::vector<uint32_t> offsets;
    // The header holds the count and n+1 offsets, the folder's first. For two files, start is 16:
    // the count sits at 0, the folder's offset at 4 and the items' offsets at 8 and 12, all
    // measured from the start of the block.
    const size_t start = (n + 2) * 4;
    offsets.push_back(uint32_t(start));
    PutItemList(lists, folderList);
    for (const TItemIDList& item : items) {
        offsets.push_back(uint32_t(start + lists.size()));
        PutItemList(lists, item);
    }
    Block.resize(start);
    StoreLE32(Block.data(), uint32_t(n));
    for (size_t i = 0; i < offsets.size(); ++i) StoreLE32(Block.data() + 4 * (i + 1), offsets[i]);
    Block.insert(Block.end(), lists.begin(), lists.end());
    return true;
}
