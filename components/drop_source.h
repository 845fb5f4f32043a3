#pragma once
// Dragging files out of the program's windows into other programs, and putting them on the
// clipboard. TDropSource is the drag's source and its data object at once; TDropFileSource
// offers a list of full paths as a file list (CF_HDROP, a DROPFILES block, which other programs
// get as "text/uri-list"), a "Shell IDList Array" of the files in the first file's folder and the
// "Preferred DropEffect".

#include <functional>
#include <string>

#include "framework/component.h"
#include "framework/ole.h"
#include "framework/string_list.h"

// The formats registered by name, in the order they are registered when first asked for.
struct TDropClipboardFormats {
    UINT FileContents;
    UINT FileGroupDescriptor;
    UINT IDList;  // "Shell IDList Array"
    UINT PreferredDropEffect;
    UINT URL;  // "UniformResourceLocator"
};
const TDropClipboardFormats& DropClipboardFormats();

// A component that is an object of the drag and drop interfaces too, with its own reference
// count. It holds one reference for its owner from the start, so a drag never frees a component
// that its form still holds; the owner frees it as any component.
class TInterfacedComponent : public TComponent, public virtual IUnknown {
    LUMORA_CLASS(TInterfacedComponent, TComponent)
public:
    explicit TInterfacedComponent(TComponent* AOwner) : TComponent(AOwner) {}
    HRESULT QueryInterface(const IID& Iid, void** Object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    Integer GetRefCount() const { return Integer(FRefCount); }

private:
    uint32_t FRefCount = 0;
};

enum TDragType { dtCopy, dtMove, dtLink };
// As an effect mask the set is used bit for bit: copy 1, move 2, link 4.
using TDragTypes = TSet<TDragType>;
inline DWORD EffectsOf(TDragTypes Types) {
    return DWORD(Types.Bits());
}

using TFeedbackEvent = std::function<void(TObject* Sender, Integer Effect)>;
using TDropEvent = std::function<void(TObject* Sender, TDragType DragType, bool& ContinueDrop)>;

class TDropSource : public TInterfacedComponent, public IDropSource, public IDataObject {
    LUMORA_CLASS(TDropSource, TInterfacedComponent)
public:
    explicit TDropSource(TComponent* AOwner);

    // Runs the drag: 0 dropped as a copy, 1 as a move, 2 as a link, 3 cancelled or refused (also
    // when the effect has no bit of Dragtypes), 4 out of memory, 5 anything else.
    Integer Execute();
    virtual bool CopyToClipboard() { return false; }

    TDragTypes GetDragtypes() const { return FDragtypes; }
    void SetDragtypes(TDragTypes Value) { FDragtypes = Value; }
    // The effect the target showed last.
    DWORD GetCurrentEffect() const { return FCurrentEffect; }

    TFeedbackEvent OnFeedback;
    // Fires when the drop happens; between programs the drop is already taken then, so a cleared
    // ContinueDrop does not stop it.
    TDropEvent OnDrop;

    // IDataObject. GetData renders one format and is left to each kind of source.
    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override = 0;
    HRESULT GetDataHere(const FORMATETC& Format, STGMEDIUM& Medium) override;
    HRESULT QueryGetData(const FORMATETC& Format) override;
    HRESULT GetCanonicalFormatEtc(const FORMATETC& In, FORMATETC& Out) override;
    HRESULT SetData(const FORMATETC& Format, STGMEDIUM& Medium, BOOL Release) override;
    HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override;
    HRESULT DAdvise(const FORMATETC& Format, DWORD Flags, IAdviseSink* Sink, DWORD* Connection) override;
    HRESULT DUnadvise(DWORD Connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** Enum) override;
    // IDropSource.
    HRESULT QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) override;
    HRESULT GiveFeedback(DWORD Effect) override;

protected:
    FORMATETC FFormats[3];
    Integer FFormatCount = 0;
    DWORD FCurrentEffect = DROPEFFECT_NONE;

private:
    TDragTypes FDragtypes{dtCopy};
};

class TDropFileSource : public TDropSource {
    LUMORA_CLASS(TDropFileSource, TDropSource)
public:
    explicit TDropFileSource(TComponent* AOwner);
    ~TDropFileSource() override;

    TStrings* GetFiles() const { return FFiles; }
    void SetFiles(TStrings* Value) { FFiles->Assign(Value); }
    // Puts the file list on the clipboard; false when there is none or it cannot be rendered.
    bool CopyToClipboard() override;
    // CF_HDROP, "Shell IDList Array" and "Preferred DropEffect", asked with DVASPECT_CONTENT and
    // TYMED_HGLOBAL; E_UNEXPECTED while Files is empty.
    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override;

private:
    TStringList* FFiles;
};

// The "Shell IDList Array" block of Files, all taken to lie in the first file's folder: the count,
// count + 1 offsets, the folder's absolute item list, then each file's list in that folder; every
// list a run of items (a 16-bit size that counts itself, then the name) ended by a zero size.
// False when the folder or a file is not found there.
bool BuildShellIDListArray(const std::vector<std::string>& Files, std::vector<uint8_t>& Block);
