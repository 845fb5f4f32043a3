// The descriptor watch on a QSocketNotifier of the user-interface thread.

#include <QSocketNotifier>

#include "framework/descriptor_watch.h"
#include "framework/forms.h"
#include "framework/window_backend.h"

struct TDescriptorWatch::TImpl {
    QSocketNotifier* Notifier = nullptr;
    std::function<void()> OnReadable;
    bool Calling = false;
    bool Stopped = false;
    bool Orphaned = false;  // the watch was destroyed while its callback ran
};

namespace {

void Readable(TDescriptorWatch::TImpl* Impl) {
    if (Impl->Stopped || Impl->Calling) return;
    // Off while the callback runs, so a loop it runs does not call it again for the same data.
    Impl->Notifier->setEnabled(false);
    Impl->Calling = true;
    try {
        Impl->OnReadable();
    } catch (...) {
        Application->HandleException(Application);
    }
    Impl->Calling = false;
    if (Impl->Orphaned) {
        Impl->Notifier->deleteLater();
        delete Impl;
        return;
    }
    if (!Impl->Stopped) Impl->Notifier->setEnabled(true);
}

}  // namespace

TDescriptorWatch::TDescriptorWatch(int Fd, std::function<void()> OnReadable) : FFd(Fd), FImpl(new TImpl) {
    lumora_backend::EnsureBackend();
    FImpl->OnReadable = std::move(OnReadable);
    FImpl->Notifier = new QSocketNotifier(Fd, QSocketNotifier::Read);
    TImpl* impl = FImpl;
    QObject::connect(FImpl->Notifier, &QSocketNotifier::activated, FImpl->Notifier, [impl] { Readable(impl); });
}

TDescriptorWatch::~TDescriptorWatch() {
    Stop();
    if (FImpl->Calling) {
        FImpl->Orphaned = true;  // Readable frees it once the callback returns
        return;
    }
    delete FImpl->Notifier;
    delete FImpl;
}

void TDescriptorWatch::Stop() {
    FImpl->Stopped = true;
    FImpl->Notifier->setEnabled(false);
}

bool TDescriptorWatch::Active() const {
    return !FImpl->Stopped;
}
