#pragma once
// Watching a file descriptor from the user-interface loop: while a watch is active, its callback
// runs on the user-interface thread whenever the descriptor has something to read (data, or the
// other end closed). The Qt backend serves it (framework/qt/descriptor_watch_qt.cpp).

#include <functional>

class TDescriptorWatch {
public:
    // Watches Fd, which stays the caller's: close it only after the watch has stopped. Made on
    // the user-interface thread. OnReadable is called again on later turns of the loop as long as
    // unread data remains; it is not called again while it runs (a loop it runs itself included).
    TDescriptorWatch(int Fd, std::function<void()> OnReadable);
    ~TDescriptorWatch();
    TDescriptorWatch(const TDescriptorWatch&) = delete;
    TDescriptorWatch& operator=(const TDescriptorWatch&) = delete;

    // No further calls. Also allowed from inside the callback, as is destroying the watch there.
    void Stop();
    bool Active() const;
    int Descriptor() const { return FFd; }

    struct TImpl;

private:
    int FFd;
    TImpl* FImpl;
};
