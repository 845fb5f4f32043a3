/*
 * Provides test doubles and a fixture for in-place button editors. TButtonHost is a container
 * whose answers to the editor come from its public fields, and it records each key that reaches
 * its KeyDown. TRecordingDropDown logs the mouse and key input it receives, and TListDropDownEdit
 * drops it down, creates it once and logs each opening and closing. ButtonEditorFixture builds a
 * form holding a host holding the editor, under English format settings that TearDown restores,
 * and a test calls Open before it works the editor.
 */
#pragma once
// The cell editors on a container that records what reaches it, shown on a form, and a
// drop-down window that records the input it gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/format_settings.h"
#include "framework/forms.h"
#include "framework/testing/ui_test.h"
#include "treelist/inplace_button_edit.h"

class TButtonHost : public TCustomgxContainer {
    LUMORA_CLASS(TButtonHost, TCustomgxContainer)
public:
    using TCustomgxContainer::TCustomgxContainer;
    // Each field is returned by the matching override below, so a test sets it before the editor
    // asks.
    bool Modify = true;
    bool ButtonsAlways = false;
    Integer MaxLength = 0;
    std::string Text;
    std::string Mask;
    std::vector<Word> Keys;
    bool CanEditModify() override { return Modify; }
    bool IsValidEditChar(Char) override { return true; }
    bool IsShowButtonAlways() override { return ButtonsAlways; }
    void GetEditText(std::string& Value) override { Value = Text; }
    void GetEditMask(std::string& Value) override { Value = Mask; }
    Integer GetEditMaxLength() override { return MaxLength; }

protected:
    // Records the key and skips the base class, so keys reaching the host have no other effect.
    void KeyDown(Word& Key, TShiftState) override { Keys.push_back(Key); }
};

// A list-like drop-down window (it leaves the keyboard to the editor) that keeps the presses,
// moves and keys it gets.
class TRecordingDropDown : public TgxInplacePopupControl {
    LUMORA_CLASS(TRecordingDropDown, TgxInplacePopupControl)
public:
    explicit TRecordingDropDown(TComponent* AOwner) : TgxInplacePopupControl(AOwner) {
        SetDropDown(true);
        SetActivating(false);
        SetBounds(0, 0, 120, 90);
    }
    std::vector<std::string> Log;

protected:
    void MouseDown(TMouseButton, TShiftState, Integer X, Integer Y) override {
        // Entries read "down X,Y", "move X,Y", "up X,Y" and "key N", in the order they arrive.
        Log.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseMove(TShiftState, Integer X, Integer Y) override {
        Log.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseUp(TMouseButton, TShiftState, Integer X, Integer Y) override {
        Log.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
    }
    void KeyDown(Word& Key, TShiftState) override { Log.push_back("key " + std::to_string(Key)); }
};

// A list-like drop-down editor: keys go to the open window, CloseUp hides it.
class TListDropDownEdit : public TgxInplaceDropDownEdit {
    LUMORA_CLASS(TListDropDownEdit, TgxInplaceDropDownEdit)
public:
    explicit TListDropDownEdit(TComponent* AOwner) : TgxInplaceDropDownEdit(AOwner) {}
    // The list is created without an owner, so this editor deletes it.
    ~TListDropDownEdit() override { delete FList; }
    bool Immediate = false;
    std::vector<std::string> Log;
    TRecordingDropDown* List() const { return FList; }
    void DropDown() override {
        // Does nothing while already dropped down or read-only. Otherwise the button click fires
        // before the window is created or shown.
        if (GetDroppedDown() || GetReadOnly()) return;
        DoButtonClick();
        // The window is created on the first drop-down and reused after that, with its owner
        // editor set again each time.
        if (!FList) FList = new TRecordingDropDown(nullptr);
        FList->SetOwnerEdit(this);
        SetDropDownWindow(FList);
        PlaceDropDownWindow(FList);
        SetDroppedDown(true);
        Log.push_back("drop");
        FList->ShowPopup();
    }
    void CloseUp(bool Accept) override {
        // Only an open list is closed. The log tells an accepting close apart from a cancel.
        if (!GetDroppedDown()) return;
        Log.push_back(Accept ? "close accept" : "close");
        FList->HidePopup(Accept);
    }
    bool GetImmediatePopup() override { return Immediate; }

private:
    TRecordingDropDown* FList = nullptr;
};

// THost defaults to TButtonHost. TEditor must provide SetContainer, LoadContainerSettings,
// ShowEditorAt and GetButtonRect.
template <class TEditor, class THost = TButtonHost>
struct ButtonEditorFixture : testing::Test {
    void SetUp() override {
        uitest::Start();
        // The global format settings are saved before the English ones replace them, so TearDown
        // can restore them.
        saved = FormatSettings;
        FormatSettings = TFormatSettings::English();
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 400, 300);
        host = new THost(form);
        host->SetParent(form);
        host->SetBounds(10, 10, 300, 200);
        // The editor is owned by the host, given it as its container, and then parented to it.
        editor = new TEditor(host);
        editor->SetContainer(host);
        editor->SetParent(host);
        uitest::ShowForm(form);
    }
    void TearDown() override {
        // Events still pending after the form is freed are processed before the settings are
        // restored.
        form->Free();
        uitest::ProcessEvents();
        FormatSettings = saved;
    }
    // Loads the editor from the host and opens it over a cell.
    void Open(TRect Cell = TRect{10, 20, 130, 40}) {
        editor->LoadContainerSettings();
        editor->ShowEditorAt(Cell);
        uitest::ProcessEvents();
    }
    TPoint ButtonCentre() {
        TRect r;
        editor->GetButtonRect(r);
        // Finds the centre by integer halving: the rectangle {100, 0, 118, 20} gives (109, 10).
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    TFormatSettings saved;
    TForm* form = nullptr;
    THost* host = nullptr;
    TEditor* editor = nullptr;
};
