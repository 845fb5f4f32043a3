#pragma once
// Accepting files dragged onto a window control from other programs (and from the program
// itself). TDropTarget is the drop target of one control at a time: it works out the effect from
// the keys held and the drag types it allows, and reports enter, over, leave and drop;
// TDropFileTarget reads the dropped file list.

#include <functional>

#include "components/drop_source.h"
#include "framework/controls.h"

using TTargetOnEnterEvent = std::function<void(TObject* Sender, TPoint pt)>;
using TTargetOnDropEvent = std::function<void(TObject* Sender, TDragType DragType, TPoint DropPoint)>;
using TGetDropEffectEvent = std::function<void(TObject* Sender, Integer grfKeyState, Integer& dwEffect)>;

class TDropTarget : public TInterfacedComponent, public IDropTarget {
    LUMORA_CLASS(TDropTarget, TInterfacedComponent)
public:
    explicit TDropTarget(TComponent* AOwner);
    void BeforeDestruction() override;

    // Makes this the drop target of Control's window (a control registered before is let go);
    // raises "Failed to Register " + the control's name when the window has another target.
    void Register(TWinControl* Control);
    // Raises "Failed to Unregister " + the control's name when the window has no target.
    void Unregister();
    bool GetRegistered() const { return FRegistered; }
    TWinControl* GetRegisteredControl() const { return FControl; }

    // The effect for the keys held (MK_SHIFT, MK_CONTROL): Shift and Ctrl link, Shift alone
    // moves, otherwise the first allowed of copy, move and link; then OnGetDropEffect.
    virtual DWORD GetValidDropEffect(DWORD KeyState);

    TDragTypes GetDragtypes() const { return FDragtypes; }
    void SetDragtypes(TDragTypes Value) { FDragtypes = Value; }
    bool GetGetDataOnEnter() const { return FGetDataOnEnter; }
    void SetGetDataOnEnter(bool Value) { FGetDataOnEnter = Value; }

    TTargetOnEnterEvent OnEnter;
    TTargetOnEnterEvent OnDragOver;
    TNotifyEvent OnLeave;
    TTargetOnDropEvent OnDrop;
    TGetDropEffectEvent OnGetDropEffect;

    // IDropTarget. An effect the drag's source does not allow falls back to the first one it
    // allows among the drag types (a copy where a move was asked), or to none.
    HRESULT DragEnter(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) override;
    HRESULT DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Reads the data object of the drag; true when it is usable.
    virtual bool GetData() = 0;
    virtual void ClearData() = 0;
    virtual bool HasValidFormats() = 0;

    IDataObject* FDataObject = nullptr;

private:
    DWORD EffectFor(DWORD KeyState, DWORD Allowed);
    void ReleaseDataObject();

    TDragTypes FDragtypes{dtCopy, dtMove, dtLink};
    bool FGetDataOnEnter = false;
    bool FRegistered = false;
    TWinControl* FControl = nullptr;
};

class TDropFileTarget : public TDropTarget {
    LUMORA_CLASS(TDropFileTarget, TDropTarget)
public:
    explicit TDropFileTarget(TComponent* AOwner);
    ~TDropFileTarget() override;
    // The paths read last; kept until the next enter, leave or drop clears them.
    TStrings* GetFiles() const { return FFiles; }

protected:
    bool GetData() override;
    void ClearData() override;
    bool HasValidFormats() override;

private:
    TStringList* FFiles;
};
