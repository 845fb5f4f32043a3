// The descriptor watch: callbacks on the user-interface loop while data is unread, none after
// Stop, none re-entered, and a watch may end itself from its own callback.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "framework/descriptor_watch.h"
#include "framework/exceptions.h"
#include "framework/forms.h"
#include "framework/testing/ui_test.h"

namespace {

struct TPipe {
    int Fd[2] = {-1, -1};
    TPipe() { EXPECT_EQ(pipe2(Fd, O_NONBLOCK | O_CLOEXEC), 0); }
    ~TPipe() {
        for (int f : Fd)
            if (f >= 0) close(f);
    }
    void Write(const char* S) { EXPECT_EQ(write(Fd[1], S, strlen(S)), static_cast<ssize_t>(strlen(S))); }
    void CloseWriter() {
        close(Fd[1]);
        Fd[1] = -1;
    }
    std::string ReadOne() {
        char c;
        return read(Fd[0], &c, 1) == 1 ? std::string(1, c) : std::string();
    }
};

TEST(DescriptorWatch, CallsWhileDataIsUnreadAndNotAfterStop) {
    uitest::Start();
    TPipe p;
    std::string got;
    TDescriptorWatch w(p.Fd[0], [&] { got += p.ReadOne(); });
    uitest::ProcessEvents();
    EXPECT_EQ(got, "");  // nothing to read yet

    // One byte taken per call: the watch calls again while the rest waits.
    p.Write("abc");
    EXPECT_TRUE(uitest::WaitUntil([&] { return got == "abc"; }, 30000)) << got;
    p.Write("d");
    EXPECT_TRUE(uitest::WaitUntil([&] { return got == "abcd"; }, 30000)) << got;

    w.Stop();
    EXPECT_FALSE(w.Active());
    p.Write("e");
    uitest::Wait(50);
    EXPECT_EQ(got, "abcd");
}

TEST(DescriptorWatch, NoReentryWhenTheCallbackRunsTheLoopAndErrorsAreReported) {
    uitest::Start();
    TPipe p;
    int depth = 0, maxDepth = 0, calls = 0;
    TDescriptorWatch w(p.Fd[0], [&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        uitest::ProcessEvents();  // the byte is still unread here
        p.ReadOne();
        --depth;
        if (calls == 2) throw Exception("bad hand-over");
    });
    std::string reported;
    auto old = Application->OnException;
    Application->OnException = [&](TObject*, Exception& E) { reported = E.Message; };
    p.Write("xy");
    EXPECT_TRUE(uitest::WaitUntil([&] { return calls == 2; }, 30000));
    uitest::ProcessEvents();
    Application->OnException = old;
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(reported, "bad hand-over");
    EXPECT_TRUE(w.Active());  // a failing callback does not end the watch
}

TEST(DescriptorWatch, HangUpWakesItAndTheCallbackMayDestroyTheWatch) {
    uitest::Start();
    TPipe p;
    int calls = 0;
    std::unique_ptr<TDescriptorWatch> w;
    w = std::make_unique<TDescriptorWatch>(p.Fd[0], [&] {
        ++calls;
        w.reset();  // end of data: the owner drops the watch from inside its callback
    });
    p.CloseWriter();
    EXPECT_TRUE(uitest::WaitUntil([&] { return calls == 1; }, 30000));
    uitest::Wait(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w, nullptr);
}

}  // namespace
