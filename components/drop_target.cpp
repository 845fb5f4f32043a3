/*
 * Implements the drop side of drag and drop for one window control at a time. Register locks the
 * object with COM and hands it to the window, while Unregister, a removal notification of the
 * control or BeforeDestruction let it go again. During a drag, DragEnter keeps a reference to the
 * data object and checks its formats. DragEnter, DragOver and Drop work out the effect from the
 * keys and the source's allowed effects through EffectFor, and Drop or DragLeave clear what was
 * read and release the object. TDropFileTarget supplies the format check and reads a CF_HDROP
 * block into its Files list.
 */
#include "components/drop_target.h"

#include "framework/drop_files.h"
#include "framework/exceptions.h"

// Takes the owner's reference, so a drag that releases the target never frees it while its form
// holds it. Calling DropClipboardFormats registers the named formats before any drag needs them.
TDropTarget::TDropTarget(TComponent* AOwner) : TInterfacedComponent(AOwner) {
    AddRef();
    DropClipboardFormats();
}

void TDropTarget::BeforeDestruction() {
    // A failed revoke must not stop destruction, and the data object of a drag still under way is
    // released either way.
    try {
        Unregister();
    } catch (const Exception&) {}
    ReleaseDataObject();
    TInterfacedComponent::BeforeDestruction();
}

void TDropTarget::Notification(TComponent* AComponent, TOperation Operation) {
    TInterfacedComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl) {
        // When revoking fails the control is forgotten anyway, so it is not used after it has
        // gone.
        try {
            Unregister();
        } catch (const Exception&) {
            FControl = nullptr;
        }
    }
}

void TDropTarget::Register(TWinControl* Control) {
    // Registering the same control again does nothing; a different control already held is revoked
    // first.
    if (!Control || (Control == FControl && FRegistered)) return;
    if (FControl && FControl != Control) Unregister();
    FControl = Control;
    // Asks for a removal notification, so Notification can revoke before the control is freed.
    FControl->FreeNotification(this);
    // The external lock keeps the object alive while the window holds it; it is undone on failure
    // here or in Unregister.
    CoLockObjectExternal(this, true, false);
    if (FAILED(RegisterDragDrop(Control->GetHandle(), this))) {
        // The window keeps the target it has; this one holds nothing of it.
        CoLockObjectExternal(this, false, true);
        FControl->RemoveFreeNotification(this);
        FControl = nullptr;
        throw Exception("Failed to Register " + Control->GetName());
    }
    FRegistered = true;
}

void TDropTarget::Unregister() {
    // Cleared first, so even a revoke that raises leaves the target marked unregistered.
    FRegistered = false;
    if (!FControl) return;
    TWinControl* control = FControl;
    if (FAILED(RevokeDragDrop(control))) throw Exception("Failed to Unregister " + control->GetName());
    CoLockObjectExternal(this, false, true);
    control->RemoveFreeNotification(this);
    FControl = nullptr;
}

DWORD TDropTarget::GetValidDropEffect(DWORD KeyState) {
    const bool shift = KeyState & MK_SHIFT, ctrl = KeyState & MK_CONTROL;
    DWORD effect = DROPEFFECT_NONE;
    // With no allowed drag type the effect stays DROPEFFECT_NONE. Example: Shift alone with dtMove
    // not allowed falls through to copy when copy is allowed.
    if (shift && ctrl && FDragtypes.Contains(dtLink))
        effect = DROPEFFECT_LINK;
    else if (shift && !ctrl && FDragtypes.Contains(dtMove))
        effect = DROPEFFECT_MOVE;
    else if (FDragtypes.Contains(dtCopy))
        effect = DROPEFFECT_COPY;
    else if (FDragtypes.Contains(dtMove))
        effect = DROPEFFECT_MOVE;
    else if (FDragtypes.Contains(dtLink))
        effect = DROPEFFECT_LINK;
    // The handler sees the key state and may replace the effect with any value.
    if (OnGetDropEffect) {
        Integer e = Integer(effect);
        OnGetDropEffect(this, Integer(KeyState), e);
        effect = DWORD(e);
    }
    return effect;
}

DWORD TDropTarget::EffectFor(DWORD KeyState, DWORD Allowed) {
    const DWORD effect = GetValidDropEffect(KeyState);
    // The effect stands when all of its bits are allowed, DROPEFFECT_NONE included. Example: Shift
    // asks for a move, the source allows copy and link (5) and all three drag types are set (7),
    // so both is 5 and copy, the lowest bit, is returned.
    if (!(effect & ~Allowed)) return effect;
    const DWORD both = Allowed & EffectsOf(FDragtypes);
    for (DWORD e : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
        if (both & e) return e;
    return DROPEFFECT_NONE;
}

void TDropTarget::ReleaseDataObject() {
    if (FDataObject) FDataObject->Release();
    FDataObject = nullptr;
}

HRESULT TDropTarget::DragEnter(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) {
    if (!Effect) return E_INVALIDARG;
    ClearData();
    // The new object is referenced before the old one is released, so entering again with the same
    // object never frees it.
    if (Data) Data->AddRef();
    ReleaseDataObject();
    FDataObject = Data;
    *Effect = EffectFor(KeyState, *Effect);
    // A drag without the needed format is refused: E_FAIL, an effect of none and no data object
    // kept.
    if (!FDataObject || !HasValidFormats()) {
        ReleaseDataObject();
        *Effect = DROPEFFECT_NONE;
        return E_FAIL;
    }
    // When reading fails the effect becomes none, yet the enter is still reported.
    if (FGetDataOnEnter && !GetData()) *Effect = DROPEFFECT_NONE;
    if (OnEnter) OnEnter(this, TPoint{Point.x, Point.y});
    return S_OK;
}

HRESULT TDropTarget::DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) {
    if (!Effect) return E_INVALIDARG;
    *Effect = EffectFor(KeyState, *Effect);
    if (OnDragOver) OnDragOver(this, TPoint{Point.x, Point.y});
    return S_OK;
}

HRESULT TDropTarget::DragLeave() {
    ClearData();
    ReleaseDataObject();
    if (OnLeave) OnLeave(this);
    return S_OK;
}

HRESULT TDropTarget::Drop(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) {
    if (!Effect) return E_INVALIDARG;
    *Effect = EffectFor(KeyState, *Effect);
    // When the enter kept no object, the one passed to the drop is taken here.
    if (!FDataObject && Data) {
        Data->AddRef();
        FDataObject = Data;
    }
    // With GetDataOnEnter the data was read in DragEnter; otherwise it is read now, and a failed
    // read turns the effect to none.
    if (!FGetDataOnEnter && (!FDataObject || !GetData())) *Effect = DROPEFFECT_NONE;
    try {
        const TPoint pt{Point.x, Point.y};
        if (OnDrop) {
            // The first of copy, move and link present in the effect chooses the drag type; an
            // effect of none fires no OnDrop.
            if (*Effect & DROPEFFECT_COPY)
                OnDrop(this, dtCopy, pt);
            else if (*Effect & DROPEFFECT_MOVE)
                OnDrop(this, dtMove, pt);
            else if (*Effect & DROPEFFECT_LINK)
                OnDrop(this, dtLink, pt);
        }
    } catch (...) {
        // An exception from OnDrop still clears the data and releases the object before it
        // propagates.
        ClearData();
        ReleaseDataObject();
        throw;
    }
    // The read data is therefore usable only inside OnDrop.
    ClearData();
    ReleaseDataObject();
    return S_OK;
}

// ---- TDropFileTarget -------------------------------------------------------------------------

TDropFileTarget::TDropFileTarget(TComponent* AOwner) : TDropTarget(AOwner), FFiles(new TStringList) {}

TDropFileTarget::~TDropFileTarget() {
    delete FFiles;
}

bool TDropFileTarget::HasValidFormats() {
    return FDataObject &&
           FDataObject->QueryGetData(FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}) == S_OK;
}

void TDropFileTarget::ClearData() {
    FFiles->Clear();
}

bool TDropFileTarget::GetData() {
    // Cleared first, so any failure below leaves Files empty.
    FFiles->Clear();
    if (!FDataObject) return false;
    STGMEDIUM medium;
    if (FDataObject->GetData(FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, medium) != S_OK)
        return false;
    // Only a global-memory medium is parsed; any other medium is released and the call yields
    // false.
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        std::vector<std::string> paths;
        if (const void* p = GlobalLock(medium.hGlobal)) {
            // The block's allocated size is passed as the bound for reading the paths.
            ReadDropFiles(static_cast<const uint8_t*>(p), GlobalSize(medium.hGlobal), paths);
            GlobalUnlock(medium.hGlobal);
        }
        for (const std::string& path : paths) FFiles->Add(path);
    }
    // The medium is released whether or not it was parsed.
    ReleaseStgMedium(&medium);
    return FFiles->GetCount() > 0;
}
