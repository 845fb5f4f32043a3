#pragma once
// What the cell editor demos share: a container that lets its editors type and says what they
// start with, an editor added to it over a cell, and a label.

#include <string>

#include "framework/std_controls.h"
#include "treelist/container.h"

class TDemoHost : public TCustomgxContainer {
    LUMORA_CLASS(TDemoHost, TCustomgxContainer)
public:
    using TCustomgxContainer::TCustomgxContainer;
    std::string Text;
    bool CanEditModify() override { return true; }
    bool IsValidEditChar(Char) override { return true; }
    void GetEditText(std::string& Value) override { Value = Text; }
};

// A new editor of class TEditor on Host, loaded with Text and shown over Cell without the focus.
template <class TEditor>
TEditor* AddEditor(TDemoHost* Host, const std::string& Text, const TRect& Cell) {
    auto* editor = new TEditor(Host);
    editor->SetContainer(Host);
    editor->SetParent(Host);
    Host->Text = Text;
    editor->LoadContainerSettings();
    editor->ShowEditorAt(Cell, false);
    return editor;
}

inline void AddLabel(TWinControl* Parent, const char* Caption, Integer X, Integer Y) {
    auto* label = new TLabel(Parent);
    label->SetParent(Parent);
    label->SetCaption(Caption);
    label->SetLeft(X);
    label->SetTop(Y);
}
