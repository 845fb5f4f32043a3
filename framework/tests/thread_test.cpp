/*
 * Checks the thread class and its helpers: a TThread subclass runs Execute on a worker, and hands
 * calls to the main thread through Synchronize, which waits for them, or Queue, which does not.
 * The main thread runs those calls when it serves the queue in WaitFor, CheckSynchronize or the
 * Eventually helper. The queue is shared by every thread, so each test serves or drops what its
 * own threads put in it. Further tests cover freeing, misuse errors, events, critical sections and
 * lowering a thread's priority.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/dynlib.h"
#include "framework/thread.h"

namespace {

// Runs the calls queued for the main thread until Condition holds or 30 s have passed (far more
// than a loaded machine takes); answers Condition.
bool Eventually(const std::function<bool()>& Condition) {
    // The deadline is fixed once, so serving calls does not push it further out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Condition() && std::chrono::steady_clock::now() < end) CheckSynchronize(1);
    // Condition is asked once more, so a condition that became true as time ran out still counts.
    return Condition();
}

// Hands a number of calls to the main thread and records where they ran.
class TSyncingThread : public TThread {
    LUMORA_CLASS(TSyncingThread, TThread)
public:
    TSyncingThread(bool suspended, int calls) : TThread(suspended), calls_(calls) {}
    // Filled only inside the synchronized calls, which the test expects on the main thread, so it
    // needs no lock.
    std::vector<int> Order;           // touched only on the main thread
    // Atomic because it is counted only when a call runs on some other thread.
    std::atomic<int> OffMainThread{0};

protected:
    void Execute() override {
        for (int i = 0; i < calls_; ++i) {
            // The first test expects the calls in Order as 0 to calls_ - 1, one after the other.
            Synchronize([this, i] {
                if (!IsMainThread()) ++OffMainThread;
                Order.push_back(i);
            });
        }
        // The first test expects WaitFor to answer this value.
        SetReturnValue(7);
    }

private:
    int calls_;
};

class TLambdaThread : public TThread {
    LUMORA_CLASS(TLambdaThread, TThread)
public:
    TLambdaThread(bool suspended, std::function<void(TLambdaThread&)> body)
        : TThread(suspended), body_(std::move(body)) {}
    using TThread::Queue;
    using TThread::Synchronize;

protected:
    // The body gets the thread itself, so it can call Queue, Synchronize, GetTerminated or WaitFor
    // on it.
    void Execute() override { body_(*this); }

private:
    std::function<void(TLambdaThread&)> body_;
};

// Set by the destructor and read from the main thread through Eventually, hence atomic.
std::atomic<bool> g_selfFreeingDestroyed{false};

class TSelfFreeing : public TThread {
    LUMORA_CLASS(TSelfFreeing, TThread)
public:
    // Created suspended, so OnTerminate can be set before Start.
    TSelfFreeing() : TThread(true) { SetFreeOnTerminate(true); }
    ~TSelfFreeing() override { g_selfFreeingDestroyed = true; }

protected:
    void Execute() override {}
};

}  // namespace

TEST(Threads, WaitForServesSynchronizedCallsAndOnTerminate) {
    std::atomic<int> wakeUps{0};
    // SetWakeMainThread answers the hook it replaces, which is put back once the thread is done.
    const std::function<void()> loopWakeUp = SetWakeMainThread([&] { ++wakeUps; });
    auto* t = Create<TSyncingThread>(true, 50);
    std::vector<std::string> events;
    bool terminateOnMain = false;
    t->OnTerminate = [&](TObject* sender) {
        terminateOnMain = IsMainThread();
        events.push_back(sender == t ? "terminate" : "wrong sender");
    };
    EXPECT_TRUE(t->GetSuspended());
    // A deadlock fails the test quickly instead of hanging the run.
    TEvent done(true, false);
    // If WaitFor has not returned within 20 s, the whole run is aborted with a message.
    std::thread watchdog([&] {
        if (done.WaitFor(20000) == wrTimeout) {
            std::fprintf(stderr, "WaitFor deadlocked\n");
            std::abort();
        }
    });
    t->Start();
    EXPECT_NE(t->GetThreadID(), MainThreadID);
    EXPECT_EQ(t->WaitFor(), 7u);  // would hang if WaitFor did not run the queued calls
    done.SetEvent();
    watchdog.join();
    SetWakeMainThread(loopWakeUp);

    ASSERT_EQ(t->Order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(t->Order[i], i);
    EXPECT_EQ(t->OffMainThread, 0);
    EXPECT_EQ(events, std::vector<std::string>{"terminate"});
    EXPECT_TRUE(terminateOnMain);
    EXPECT_TRUE(t->GetFinished());
    // 50 synchronized calls plus OnTerminate give at least 51 wake-ups.
    EXPECT_GE(wakeUps, 51);  // every call and OnTerminate woke the loop
    t->Free();
}

TEST(Threads, SynchronizedExceptionsReachTheWorker) {
    std::string caught;
    auto* t = Create<TLambdaThread>(false, [&](TLambdaThread& self) {
        try {
            // An exception thrown in the synchronized call is thrown again in the worker, where it
            // is caught.
            self.Synchronize([] { throw EAbort("stop here"); });
        } catch (const EAbort& e) {
            caught = e.Message;
        }
        // This exception leaves Execute; WaitFor still returns normally, and the exception is kept
        // as the fatal exception.
        throw EThread("Execute failed");
    });
    t->WaitFor();
    EXPECT_EQ(caught, "stop here");
    ASSERT_TRUE(t->GetFatalException());
    try {
        std::rethrow_exception(t->GetFatalException());
    } catch (const EThread& e) {
        EXPECT_EQ(e.Message, "Execute failed");
    }
    t->Free();
}

TEST(Threads, QueuedCallsRunInOrderAndCanBeDropped) {
    std::vector<int> ran;
    TEvent queued(true, false);
    auto* t = Create<TLambdaThread>(false, [&](TLambdaThread& self) {
        for (int i = 0; i < 3; ++i) self.Queue([&ran, i] { ran.push_back(i); });
        self.Queue([] { throw EAbort("queued failure"); });
        self.Queue([&ran] { ran.push_back(99); });
        // Signalled only after all five calls are queued, so the main thread sees them all at
        // once.
        queued.SetEvent();
    });
    ASSERT_EQ(queued.WaitFor(5000), wrSignaled);
    // Serving stops at the call that throws; the calls before it have already run.
    EXPECT_THROW(CheckSynchronize(), EAbort);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(CheckSynchronize());  // the call after the failing one stayed queued
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 99}));
    EXPECT_FALSE(CheckSynchronize());
    t->WaitFor();
    t->Free();

    // Calls dropped for their thread never run.
    TEvent done(true, false);
    auto* u = Create<TLambdaThread>(false, [&](TLambdaThread& self) {
        self.Queue([&ran] { ran.push_back(-1); });
        done.SetEvent();
    });
    ASSERT_EQ(done.WaitFor(5000), wrSignaled);
    // The call is dropped after the worker queued it and before the main thread could serve it.
    TThread::RemoveQueuedEvents(u);
    EXPECT_FALSE(CheckSynchronize());
    u->Free();
    // Still 99 from the first part: the dropped call never added -1.
    EXPECT_EQ(ran.back(), 99);
}

TEST(Threads, WaitForRaisesAQueuedFailureOnlyAfterTheThreadEnded) {
    bool synced = false;
    auto* t = Create<TLambdaThread>(false, [&](TLambdaThread& self) {
        self.Queue([] { throw EAbort("queued failure"); });
        // The main thread must serve this call after the queued failure has been thrown, so
        // WaitFor keeps serving and raises the failure only once the thread has ended.
        self.Synchronize([&] { synced = true; });  // needs the main thread to go on serving
    });
    EXPECT_THROW(t->WaitFor(), EAbort);
    EXPECT_TRUE(synced);
    EXPECT_TRUE(t->GetFinished());
    t->Free();
}

TEST(Threads, FreeTerminatesAndFreeOnTerminateFreesItself) {
    std::atomic<int> loops{0};
    auto* t = Create<TLambdaThread>(false, [&](TLambdaThread& self) {
        // Free sets the Terminated flag that ends this loop.
        while (!self.GetTerminated()) {
            ++loops;
            Sleep(1);
        }
    });
    EXPECT_TRUE(Eventually([&] { return loops > 0; })) << "the thread never ran";
    t->Free();  // terminates the loop and waits for it
    EXPECT_GT(loops, 0);

    g_selfFreeingDestroyed = false;
    // It is never freed here; with FreeOnTerminate it frees itself once it ends, and s is not used
    // after that.
    auto* s = Create<TSelfFreeing>();
    bool terminated = false;
    s->OnTerminate = [&](TObject*) { terminated = true; };
    s->Start();
    EXPECT_TRUE(Eventually([] { return g_selfFreeingDestroyed.load(); })) << "the thread did not free itself";
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(g_selfFreeingDestroyed);
}

TEST(Threads, MisuseRaises) {
    auto* t = Create<TLambdaThread>(true, [](TLambdaThread&) {});
    // WaitFor on a thread that was created suspended and never started raises EThread.
    EXPECT_THROW(t->WaitFor(), EThread);  // never started
    t->Start();
    EXPECT_THROW(t->Start(), EThread);
    t->WaitFor();
    t->Free();

    std::string message;
    auto* u = Create<TLambdaThread>(false, [&](TLambdaThread& self) {
        try {
            // Called from the worker, so it raises instead of serving.
            CheckSynchronize();
        } catch (const EThread& e) {
            message = e.Message;
        }
        try {
            self.WaitFor();
        } catch (const EThread& e) {
            message += " / " + e.Message;
        }
    });
    u->WaitFor();
    u->Free();
    EXPECT_EQ(message, "CheckSynchronize called from a thread that is not the main thread / "
                       "A thread cannot wait for itself");
}

TEST(Threads, EventsAndCriticalSections) {
    TEvent manual(true, false);
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);
    manual.SetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);  // stays signalled
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(10), wrTimeout);

    // An auto-reset event releases exactly one of two waiters per signal: the one released took
    // the signal with it, so the event is no longer signalled and the other still waits.
    TEvent autoReset(false, false);
    std::atomic<int> released{0};
    // The long wait keeps the second waiter waiting until the second signal.
    auto waiter = [&](TLambdaThread&) {
        if (autoReset.WaitFor(60000) == wrSignaled) ++released;
    };
    auto* a = Create<TLambdaThread>(false, waiter);
    auto* b = Create<TLambdaThread>(false, waiter);
    autoReset.SetEvent();
    EXPECT_TRUE(Eventually([&] { return released > 0; })) << "no waiter was released";
    // This wait on the main thread would have taken a signal left set, and changed the count.
    EXPECT_EQ(autoReset.WaitFor(0), wrTimeout);
    EXPECT_EQ(released, 1);
    // The second signal releases the waiter that is still waiting.
    autoReset.SetEvent();
    a->WaitFor();
    b->WaitFor();
    EXPECT_EQ(released, 2);
    a->Free();
    b->Free();

    TCriticalSection cs;
    cs.Enter();
    cs.Enter();  // recursive
    bool otherGotIt = true;
    // The main thread holds the section twice over, so TryEnter from another thread fails.
    auto* c = Create<TLambdaThread>(false, [&](TLambdaThread&) { otherGotIt = cs.TryEnter(); });
    c->WaitFor();
    c->Free();
    EXPECT_FALSE(otherGotIt);
    cs.Leave();
    cs.Leave();
    // Two Leave calls match the two Enter calls, so the section is free again.
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
}

// A background thread lowers its own priority, step by step and never back up; the thread that
// made it keeps its own.
TEST(ThreadPriority, AThreadLowersItsOwnPriorityOnly) {
    // On Linux, PRIO_PROCESS with a thread id reads the nice value of that thread alone.
    auto nice = [] { return getpriority(PRIO_PROCESS, id_t(GetCurrentThreadId())); };
    const int mainNice = nice();
    const int mainPolicy = sched_getscheduler(0);
    int lower = 0, idle = 0, after = 0, lowerPolicy = -1, idlePolicy = -1;
    std::thread worker([&] {
        LowerCurrentThreadPriority(tpLower);
        lower = nice();
        lowerPolicy = sched_getscheduler(0);
        LowerCurrentThreadPriority(tpIdle);
        idle = nice();
        idlePolicy = sched_getscheduler(0);
        // After tpIdle, a later tpLower or tpHighest leaves the nice value at 19.
        LowerCurrentThreadPriority(tpLower);
        LowerCurrentThreadPriority(tpHighest);
        after = nice();
    });
    worker.join();
    // tpLower means nice 10, or the main thread's own value if that is already higher.
    EXPECT_EQ(lower, std::max(mainNice, 10));
    EXPECT_EQ(idle, 19);
    EXPECT_EQ(after, 19);
    EXPECT_EQ(nice(), mainNice);
    // An idle thread takes a processor only where nothing else wants it.
    EXPECT_EQ(lowerPolicy, mainPolicy);
    EXPECT_EQ(idlePolicy, SCHED_IDLE);
    EXPECT_EQ(sched_getscheduler(0), mainPolicy);
}
