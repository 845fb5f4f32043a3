#include "components/one_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "framework/descriptor_watch.h"
#include "framework/exceptions.h"
#include "framework/file_lock.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/string_list.h"
#include "framework/timer.h"

namespace {

TOneInstance* gInstance = nullptr;
Integer gWaitTime = 10000;
Integer gAnswerWaitTime = 20000;
// The time a running copy gives a later one to send its parameters once it is ready.
Integer gReadLimit = 2000;

constexpr char kReady = 'R';
constexpr char kDone = 'D';
constexpr size_t kMaxMessage = 4 + kHandOverMaxParams * (4 + kHandOverMaxParamBytes);
// The most connections a running copy reads at a time; more are closed at once.
constexpr size_t kMaxConnections = 64;
// How often a running copy looks for connections past their time.
constexpr Cardinal kDropInterval = 100;

using TClock = std::chrono::steady_clock;

// The pause before a later copy starts over when the running copy ended its connection unanswered.
constexpr auto kStartOverPause = std::chrono::milliseconds(50);

// The time left for poll, rounded up: a wait given it never ends before the deadline.
Integer MillisecondsLeft(TClock::time_point Deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    return left > 0 ? Integer(std::min<long long>(left, 1LL << 30)) : 0;
}

// How a wait for a connection ended: what it waited for came, the connection ended (or failed),
// or the time ran out (as poll itself reports it).
enum class TWait { Done, Ended, TimedOut };

class TFd {
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }
    void Reset(int Fd = -1) {
        if (FFd >= 0) close(FFd);
        FFd = Fd;
    }

private:
    int FFd;
};

bool PrivateFolder(const std::string& Path) {
    struct stat st;
    return lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The user's cache folder, without a trailing slash: $XDG_CACHE_HOME, else ~/.cache, made when
// missing. Usable tells whether it is a folder of the user's own that no other user can write to.
std::string CacheFolder(bool& Usable) {
    Usable = false;
    std::string folder;
    const char* cache = getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
        folder = cache;
    } else {
        const char* home = getenv("HOME");
        std::string h = home && home[0] == '/' ? home : "";
        if (h.empty())
            if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir) h = user->pw_dir;
        if (h.empty() || h[0] != '/') return {};
        folder = h + "/.cache";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    mkdir(folder.c_str(), 0700);
    struct stat st;
    Usable = lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && !(st.st_mode & 022);
    return folder;
}

// Size bytes before the deadline.
TWait ReadAll(int Fd, char* Data, size_t Size, TClock::time_point Deadline) {
    while (Size > 0) {
        pollfd p{Fd, POLLIN, 0};
        int r = poll(&p, 1, MillisecondsLeft(Deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return TWait::TimedOut;
        if (r < 0) return TWait::Ended;
        ssize_t n = recv(Fd, Data, Size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return TWait::Ended;
        Data += n;
        Size -= size_t(n);
    }
    return TWait::Done;
}

// Data before the deadline.
TWait WriteAll(int Fd, const std::string& Data, TClock::time_point Deadline) {
    size_t done = 0;
    while (done < Data.size()) {
        pollfd p{Fd, POLLOUT, 0};
        int r = poll(&p, 1, MillisecondsLeft(Deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return TWait::TimedOut;
        if (r < 0) return TWait::Ended;
        ssize_t n = send(Fd, Data.data() + done, Data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return TWait::Ended;
        done += size_t(n);
    }
    return TWait::Done;
}

// One byte sent without waiting; false when it cannot go at once or the peer is gone.
bool SendByte(int Fd, char Byte) {
    ssize_t n;
    do n = send(Fd, &Byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

// Whether the connection has ended: the peer closed it, or the peer is gone.
bool ConnectionEnded(int Fd) {
    pollfd p{Fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char c;
    return recv(Fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool SameUser(int Fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

bool SocketAddress(const std::string& Path, sockaddr_un& Address) {
    if (Path.size() >= sizeof Address.sun_path) return false;
    std::memset(&Address, 0, sizeof Address);
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    return true;
}

// The lock file held while a copy connects or replaces the socket; waits at most the hand-over
// time for a copy that holds it.
class TStartLock : public TFileLock {
public:
    explicit TStartLock(const std::string& Path) : TFileLock(Path, int(gWaitTime)) {}
};

void PutUint32(std::string& S, uint32_t V) {
    for (int i = 0; i < 4; ++i) S += char((V >> (8 * i)) & 0xFF);
}

uint32_t GetUint32(const std::string& S, size_t At) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(S[At + i])) << (8 * i);
    return v;
}

}  // namespace

std::string CutOnCharacterBoundary(const std::string& Text, size_t MaxBytes) {
    if (Text.size() <= MaxBytes) return Text;
    size_t end = MaxBytes;
    // Back over continuation bytes to the start of the character that does not fit whole.
    while (end > 0 && (uint8_t(Text[end]) & 0xC0) == 0x80) --end;
    return Text.substr(0, end);
}

std::string EncodeHandOver(const std::vector<std::string>& Params) {
    std::string m;
    const size_t count = std::min(Params.size(), kHandOverMaxParams);
    PutUint32(m, uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const std::string p = CutOnCharacterBoundary(Params[i], kHandOverMaxParamBytes);
        PutUint32(m, uint32_t(p.size()));
        m += p;
    }
    return m;
}

namespace {

// The one reader of hand-over messages: Whole with the parameters, Short with the bytes still
// needed at least, or Malformed.
enum class THandOverRead { Whole, Short, Malformed };

THandOverRead ReadHandOver(const std::string& Message, std::vector<std::string>* Params, size_t& Missing) {
    Missing = 0;
    if (Params) Params->clear();
    if (Message.size() > kMaxMessage) return THandOverRead::Malformed;
    auto need = [&](size_t At, size_t Bytes) {
        if (Message.size() - At >= Bytes) return false;
        Missing = Bytes - (Message.size() - At);
        return true;
    };
    if (need(0, 4)) return THandOverRead::Short;
    const uint32_t count = GetUint32(Message, 0);
    if (count > kHandOverMaxParams) return THandOverRead::Malformed;
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (need(at, 4)) return THandOverRead::Short;
        const uint32_t len = GetUint32(Message, at);
        at += 4;
        if (len > kHandOverMaxParamBytes) return THandOverRead::Malformed;
        if (need(at, len)) return THandOverRead::Short;
        if (Params) Params->push_back(Message.substr(at, len));
        at += len;
    }
    return at == Message.size() ? THandOverRead::Whole : THandOverRead::Malformed;
}

}  // namespace

bool DecodeHandOver(const std::string& Message, std::vector<std::string>& Params) {
    size_t missing;
    const bool whole = ReadHandOver(Message, &Params, missing) == THandOverRead::Whole;
    if (!whole) Params.clear();
    return whole;
}

bool HandOverBytesMissing(const std::string& Start, size_t& Missing) {
    return ReadHandOver(Start, nullptr, Missing) != THandOverRead::Malformed;
}

TOneInstance::TOneInstance(TComponent* AOwner) : TComponent(AOwner) {
    if (gInstance) throw EComponentError("Drop only one of these components on your form !");
    gInstance = this;
}

TOneInstance::~TOneInstance() {
    FWatch.reset();
    FConnections.clear();
    if (FListenFd >= 0) {
        // The name goes only while it is still the socket this copy made.
        TStartLock lock(FLockPath);
        struct stat st;
        if (stat(FSocketPath.c_str(), &st) == 0 && st.st_ino == FSocketInode) unlink(FSocketPath.c_str());
        close(FListenFd);
    }
    if (gInstance == this) gInstance = nullptr;
}

void TOneInstance::SetWaitTimeForTesting(Integer Milliseconds) {
    gWaitTime = Milliseconds;
}

void TOneInstance::SetReadLimitForTesting(Integer Milliseconds) {
    gReadLimit = Milliseconds;
}

void TOneInstance::SetAnswerWaitTime(Integer Milliseconds) {
    gAnswerWaitTime = std::max<Integer>(Milliseconds, 1);
}

Integer TOneInstance::GetAnswerWaitTime() {
    return gAnswerWaitTime;
}

std::string TOneInstance::RuntimeFolder(std::string* Refused) {
    if (Refused) Refused->clear();
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && PrivateFolder(runtime)) {
        std::string folder = runtime;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    // Not a folder every user may make (as one under /tmp): one in the user's own cache folder,
    // named after the machine, since a home folder may be shared by several.
    bool usable = false;
    const std::string cache = CacheFolder(usable);
    if (!usable) {
        if (Refused) *Refused = cache.empty() ? std::string("~/.cache") : cache;
        return {};
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "localhost");
    const std::string folder = cache + "/lumora-run-" + host;
    mkdir(folder.c_str(), 0700);
    if (PrivateFolder(folder)) return folder + "/";
    if (Refused) *Refused = folder + "/";
    return {};
}

std::string TOneInstance::InstanceName() const {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, size_t(n)) : ParamStr(0);
    return ExtractFileName(exe);
}

std::vector<std::string> TOneInstance::CommandLineParams() const {
    std::vector<std::string> params;
    for (Integer i = 1; i <= ParamCount(); ++i) params.push_back(ParamFileName(i));
    return params;
}

void TOneInstance::Loaded() {
    TComponent::Loaded();
    StartProtocol();
}

void TOneInstance::StartProtocol() {
    std::string refused;
    const std::string folder = RuntimeFolder(&refused);
    const std::string name = InstanceName();
    if (name.empty()) return;
    if (folder.empty()) {
        // No safe place: this copy runs alone, and says so.
        FRefusedFolder = refused;
        return;
    }
    FSocketPath = folder + name + ".sock";
    FLockPath = folder + name + ".lock";
    sockaddr_un address;
    if (!SocketAddress(FSocketPath, address)) {
        FSocketPath.clear();
        FRefusedFolder = folder;
        return;
    }
    // A running copy that is alive keeps its socket: this copy waits for its answer (it may be
    // busy with a question) up to the answer time, and takes the socket over only when nobody
    // listens there. One that lives but does not answer is not run beside.
    auto giveUp = [this] {
        FNoAnswer = true;
        Application->SetShowMainForm(false);
    };
    const auto deadline = TClock::now() + std::chrono::milliseconds(gAnswerWaitTime);
    for (bool again = false;; again = true) {
        if (again) {
            const auto now = TClock::now();
            if (now >= deadline) break;
            std::this_thread::sleep_for(std::min<TClock::duration>(kStartOverPause, deadline - now));
        }
        TStartLock lock(FLockPath);
        TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0) {
            FSocketError = errno ? errno : EIO;
            return;
        }
        // A copy that has not accepted for long has a full queue of starts, where a connection
        // would wait for ever: it waits no longer than the answer time.
        const Integer left = std::max<Integer>(MillisecondsLeft(deadline), 1);
        const timeval limit{left / 1000, (left % 1000) * 1000};
        setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error == EAGAIN) return giveUp();
            // No socket, or one that a copy killed outright left behind: this copy serves. Any
            // other failure leaves it alone, and its owner says why.
            if (error == ENOENT || error == ECONNREFUSED)
                Listen();
            else
                FSocketError = error;
            return;
        }
        lock.Unlock();
        switch (HandOver(fd.Get(), deadline)) {
            case THandOverResult::Taken:
                FHandedOver = true;
                Application->SetShowMainForm(false);
                if (FUseHaltToExit) _exit(0);
                Application->Terminate();
                return;
            case THandOverResult::Refused:
                return;  // not a copy of this user's: this copy runs alone and leaves the socket be
            case THandOverResult::NoAnswer: return giveUp();
            case THandOverResult::Ended: break;  // the running copy ended before it took them: start over
        }
    }
    // Something took this copy's connections and closed them unanswered for the whole answer
    // time: a copy that ended would have left no listening socket, so one lives there, and this
    // one does not run beside it.
    giveUp();
}

TOneInstance::THandOverResult TOneInstance::HandOver(int Fd, TClock::time_point Deadline) {
    if (!SameUser(Fd)) return THandOverResult::Refused;
    // A running copy answers from its loop, also while it asks a question; one held up longer
    // (stuck, or stopped) is waited for no longer than the answer time. Whether the time ran out
    // is what the wait itself reports, not the clock read after it.
    auto failed = [&](TWait Wait) {
        return Wait == TWait::TimedOut && !ConnectionEnded(Fd) ? THandOverResult::NoAnswer : THandOverResult::Ended;
    };
    char answer = 0;
    TWait wait = ReadAll(Fd, &answer, 1, Deadline);
    if (wait != TWait::Done) return failed(wait);
    if (answer != kReady) return THandOverResult::Ended;
    wait = WriteAll(Fd, EncodeHandOver(CommandLineParams()), Deadline);
    if (wait != TWait::Done) return failed(wait);
    wait = ReadAll(Fd, &answer, 1, Deadline);
    if (wait != TWait::Done) return failed(wait);
    return answer == kDone ? THandOverResult::Taken : THandOverResult::Ended;
}

// A connection being read: the bytes of its message so far, until its time runs out.
struct TOneInstance::TConnection {
    TFd Fd;
    std::unique_ptr<TDescriptorWatch> Watch;
    std::string Message;
    TClock::time_point Deadline;
    bool Whole = false;
};

bool TOneInstance::Listen() {
    auto fail = [this](int Error) {
        FSocketError = Error ? Error : EIO;
        return false;
    };
    TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address;
    if (fd.Get() < 0) return fail(errno);
    if (!SocketAddress(FSocketPath, address)) return fail(ENAMETOOLONG);
    // A socket left by a copy that ended without removing it (or one that stopped answering).
    unlink(FSocketPath.c_str());
    const mode_t mask = umask(077);
    const bool bound = bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int bindError = errno;
    umask(mask);
    if (!bound) return fail(bindError);
    if (listen(fd.Get(), 16) != 0) return fail(errno);
    struct stat st;
    if (stat(FSocketPath.c_str(), &st) == 0) FSocketInode = st.st_ino;
    FListenFd = fd.Release();
    FDropTimer = new TTimer(this);
    FDropTimer->SetEnabled(false);
    FDropTimer->SetInterval(kDropInterval);
    FDropTimer->OnTimer = [this](TObject*) { DropLateConnections(); };
    FWatch = std::make_unique<TDescriptorWatch>(FListenFd, [this] { AcceptConnections(); });
    return true;
}

void TOneInstance::AcceptConnections() {
    for (;;) {
        TFd fd(accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (fd.Get() < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none left (or none to be had now)
        }
        // Another user's, or one too many: closed unread.
        if (!SameUser(fd.Get()) || FConnections.size() >= kMaxConnections) continue;
        if (!SendByte(fd.Get(), kReady)) continue;
        auto connection = std::make_unique<TConnection>();
        connection->Fd.Reset(fd.Release());
        connection->Deadline = TClock::now() + std::chrono::milliseconds(gReadLimit);
        TConnection* c = connection.get();
        connection->Watch = std::make_unique<TDescriptorWatch>(c->Fd.Get(), [this, c] { ReadConnection(c); });
        FConnections.push_back(std::move(connection));
        FDropTimer->SetEnabled(true);
    }
}

void TOneInstance::ReadConnection(TConnection* Connection) {
    // The parameters, within the size limits, as far as they have come.
    for (;;) {
        size_t missing = 0;
        if (!HandOverBytesMissing(Connection->Message, missing)) return DropConnection(Connection);
        if (missing == 0) break;
        char data[4096];
        const ssize_t n = recv(Connection->Fd.Get(), data, std::min(missing, sizeof data), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;  // the rest comes later
        if (n <= 0) return DropConnection(Connection);
        Connection->Message.append(data, size_t(n));
    }
    Connection->Whole = true;
    Connection->Watch->Stop();
    ServeWhole();  // Connection may be gone after this
}

void TOneInstance::DropConnection(TConnection* Connection) {
    std::erase_if(FConnections, [&](const std::unique_ptr<TConnection>& C) { return C.get() == Connection; });
    if (FConnections.empty() && FDropTimer) FDropTimer->SetEnabled(false);
}

void TOneInstance::DropLateConnections() {
    // Whole messages wait for the handler that runs, however long it takes.
    const auto now = TClock::now();
    std::erase_if(FConnections, [&](const std::unique_ptr<TConnection>& C) { return !C->Whole && now >= C->Deadline; });
    if (FConnections.empty()) FDropTimer->SetEnabled(false);
    // Whole ones left waiting when a handler failed are served now.
    ServeWhole();
}

void TOneInstance::ServeWhole() {
    if (FServing) return;
    FServing = true;
    struct TServing {
        bool& Flag;
        ~TServing() { Flag = false; }
    } serving{FServing};
    for (;;) {
        auto whole = std::find_if(FConnections.begin(), FConnections.end(),
                                  [](const std::unique_ptr<TConnection>& C) { return C->Whole; });
        if (whole == FConnections.end()) return;
        std::unique_ptr<TConnection> connection = std::move(*whole);
        FConnections.erase(whole);
        if (FConnections.empty()) FDropTimer->SetEnabled(false);
        std::vector<std::string> params;
        // The later copy is let go once its parameters are here: what the handler does with them
        // (it may ask a question first) is no longer its business. One that gave up meanwhile
        // has said so and ended: its parameters are not taken.
        if (!DecodeHandOver(connection->Message, params) || ConnectionEnded(connection->Fd.Get()) ||
            !SendByte(connection->Fd.Get(), kDone))
            continue;
        connection.reset();
        TStringList list;
        for (const std::string& p : params) list.Add(p);
        DoInstanceStarted(&list);
    }
}

void TOneInstance::DoInstanceStarted(TStringList* Params) {
    if (FShowOnNewInstance) {
        Application->Restore();
        Application->BringToFront();
    }
    if (OnInstanceStarted) OnInstanceStarted(this, Params);
}
