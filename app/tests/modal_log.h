#pragma once
// The modal forms of a real-window check as they open and close: each as it opens, named by its
// class with the modal form it opens over ("TdlgWarning over TdlgOptions"), and those open now,
// innermost last. Listens through the application's modal events while it lives.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/forms.h"

class TModalLog {
public:
    TModalLog() {
        Application->OnModalBegin = [this](TObject*) {
            for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
                TCustomForm* f = Screen->GetCustomForm(i);
                if (!f->GetFormState().Contains(fsModal) || std::find(Open.begin(), Open.end(), f) != Open.end())
                    continue;
                Opened.push_back(std::string(f->ClassName()) +
                                 (Open.empty() ? "" : " over " + Open.back()->ClassName()));
                Open.push_back(f);
                if (OnBegin) OnBegin();
            }
        };
        Application->OnModalEnd = [this](TObject*) {
            Open.erase(std::remove_if(Open.begin(), Open.end(),
                                      [](TCustomForm* f) { return !f->GetFormState().Contains(fsModal); }),
                       Open.end());
            if (OnEnd) OnEnd();
        };
    }
    ~TModalLog() {
        Application->OnModalBegin = nullptr;
        Application->OnModalEnd = nullptr;
    }
    TModalLog(const TModalLog&) = delete;
    TModalLog& operator=(const TModalLog&) = delete;

    std::vector<std::string> Opened;
    std::vector<TCustomForm*> Open;
    // Called as each modal form opens (the last of Open), and as each closes.
    std::function<void()> OnBegin;
    std::function<void()> OnEnd;
};
