#include "components/one_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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

#include "framework/descriptor_watch.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/string_list.h"

namespace {

TOneInstance* gInstance = nullptr;
Integer gWaitTime = 10000;
Integer gAnswerWaitTime = 20000;

constexpr char kReady = 'R';
constexpr char kDone = 'D';
// The time a running copy gives a later one to send its parameters once it is ready.
constexpr Integer kReadLimit = 2000;
constexpr size_t kMaxMessage = 4 + kHandOverMaxParams * (4 + kHandOverMaxParamBytes);

using TClock = std::chrono::steady_clock;

// A later copy starts over at most this often when the running copy ends before taking its
// parameters.
constexpr int kHandOverAttempts = 3;

// The time left for poll.
Integer MillisecondsLeft(TClock::time_point Deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    return left > 0 ? Integer(left) : 0;
}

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

// Up to Size bytes before the deadline; false on end of data, an error or the time running out.
bool ReadAll(int Fd, char* Data, size_t Size, TClock::time_point Deadline) {
    while (Size > 0) {
        pollfd p{Fd, POLLIN, 0};
        int r = poll(&p, 1, MillisecondsLeft(Deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = recv(Fd, Data, Size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        Data += n;
        Size -= size_t(n);
    }
    return true;
}

// Data before the deadline; false on an error or the time running out.
bool WriteAll(int Fd, const std::string& Data, TClock::time_point Deadline) {
    size_t done = 0;
    while (done < Data.size()) {
        pollfd p{Fd, POLLOUT, 0};
        int r = poll(&p, 1, MillisecondsLeft(Deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = send(Fd, Data.data() + done, Data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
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
class TStartLock {
public:
    explicit TStartLock(const std::string& Path) {
        FFd.Reset(open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (FFd.Get() < 0) return;
        const auto deadline = TClock::now() + std::chrono::milliseconds(gWaitTime);
        while (flock(FFd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            if (TClock::now() >= deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FLocked = true;
    }
    ~TStartLock() { Unlock(); }
    void Unlock() {
        if (FLocked) flock(FFd.Get(), LOCK_UN);
        FLocked = false;
    }

private:
    TFd FFd;
    bool FLocked = false;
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

bool DecodeHandOver(const std::string& Message, std::vector<std::string>& Params) {
    Params.clear();
    if (Message.size() < 4 || Message.size() > kMaxMessage) return false;
    const uint32_t count = GetUint32(Message, 0);
    if (count > kHandOverMaxParams) return false;
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (Message.size() - at < 4) return false;
        const uint32_t len = GetUint32(Message, at);
        at += 4;
        if (len > kHandOverMaxParamBytes || Message.size() - at < len) return false;
        Params.push_back(Message.substr(at, len));
        at += len;
    }
    return at == Message.size();
}

TOneInstance::TOneInstance(TComponent* AOwner) : TComponent(AOwner) {
    if (gInstance) throw EComponentError("Drop only one of these components on your form !");
    gInstance = this;
}

TOneInstance::~TOneInstance() {
    FWatch.reset();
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

void TOneInstance::SetAnswerWaitTime(Integer Milliseconds) {
    gAnswerWaitTime = std::max<Integer>(Milliseconds, 1);
}

Integer TOneInstance::GetAnswerWaitTime() {
    return gAnswerWaitTime;
}

std::string TOneInstance::RuntimeFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && PrivateFolder(runtime)) {
        std::string folder = runtime;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    const std::string folder = "/tmp/lumora-" + std::to_string(geteuid());
    mkdir(folder.c_str(), 0700);
    return PrivateFolder(folder) ? folder + "/" : std::string();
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
    const std::string folder = RuntimeFolder();
    const std::string name = InstanceName();
    if (folder.empty() || name.empty()) return;  // no safe place: this copy runs alone
    FSocketPath = folder + name + ".sock";
    FLockPath = folder + name + ".lock";
    sockaddr_un address;
    if (!SocketAddress(FSocketPath, address)) {
        FSocketPath.clear();
        return;
    }
    // A running copy that is alive keeps its socket: this copy waits for its answer (it may be
    // busy with a question) up to the answer time, and takes the socket over only when nobody
    // listens there. One that lives but does not answer is not run beside.
    auto giveUp = [this] {
        FNoAnswer = true;
        Application->SetShowMainForm(false);
    };
    for (int attempt = 0; attempt < kHandOverAttempts; ++attempt) {
        TStartLock lock(FLockPath);
        TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0) return;
        // A copy that has not accepted for long has a full queue of starts, where a connection
        // would wait for ever: it waits no longer than the answer time.
        const timeval limit{gAnswerWaitTime / 1000, (gAnswerWaitTime % 1000) * 1000};
        setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error == EAGAIN) return giveUp();
            // No socket, or one that a copy killed outright left behind: this copy serves.
            if (error == ENOENT || error == ECONNREFUSED) Listen();
            return;
        }
        lock.Unlock();
        switch (HandOver(fd.Get())) {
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
}

TOneInstance::THandOverResult TOneInstance::HandOver(int Fd) {
    if (!SameUser(Fd)) return THandOverResult::Refused;
    // A running copy answers from its loop, also while it asks a question; one held up longer
    // (stuck, or stopped) is waited for no longer than the answer time.
    const auto deadline = TClock::now() + std::chrono::milliseconds(gAnswerWaitTime);
    auto failed = [&] {
        return TClock::now() >= deadline && !ConnectionEnded(Fd) ? THandOverResult::NoAnswer : THandOverResult::Ended;
    };
    char answer = 0;
    if (!ReadAll(Fd, &answer, 1, deadline) || answer != kReady) return failed();
    if (!WriteAll(Fd, EncodeHandOver(CommandLineParams()), deadline)) return failed();
    if (!ReadAll(Fd, &answer, 1, deadline) || answer != kDone) return failed();
    return THandOverResult::Taken;
}

bool TOneInstance::Listen() {
    TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address;
    if (fd.Get() < 0 || !SocketAddress(FSocketPath, address)) return false;
    // A socket left by a copy that ended without removing it (or one that stopped answering).
    unlink(FSocketPath.c_str());
    const mode_t mask = umask(077);
    const bool bound = bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(mask);
    if (!bound || listen(fd.Get(), 16) != 0) return false;
    struct stat st;
    if (stat(FSocketPath.c_str(), &st) == 0) FSocketInode = st.st_ino;
    FListenFd = fd.Release();
    FWatch = std::make_unique<TDescriptorWatch>(FListenFd, [this] { ServeOne(); });
    return true;
}

void TOneInstance::ServeOne() {
    TFd fd(accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.Get() < 0) return;
    if (!SameUser(fd.Get())) return;  // another user's: closed unread
    // The parameters, within the size and time limits.
    const auto deadline = TClock::now() + std::chrono::milliseconds(kReadLimit);
    if (!WriteAll(fd.Get(), std::string(1, kReady), deadline)) return;
    std::string message(4, '\0');
    if (!ReadAll(fd.Get(), message.data(), 4, deadline)) return;
    uint32_t count = GetUint32(message, 0);
    if (count > kHandOverMaxParams) return;
    for (uint32_t i = 0; i < count; ++i) {
        char len[4];
        if (!ReadAll(fd.Get(), len, 4, deadline)) return;
        message.append(len, 4);
        const uint32_t n = GetUint32(message, message.size() - 4);
        if (n > kHandOverMaxParamBytes) return;
        std::string text(n, '\0');
        if (n && !ReadAll(fd.Get(), text.data(), n, deadline)) return;
        message += text;
    }
    std::vector<std::string> params;
    if (!DecodeHandOver(message, params)) return;
    // The later copy is let go once its parameters are here: what the handler does with them
    // (it may ask a question first) is no longer its business.
    WriteAll(fd.Get(), std::string(1, kDone), deadline);
    fd.Reset();
    TStringList list;
    for (const std::string& p : params) list.Add(p);
    DoInstanceStarted(&list);
}

void TOneInstance::DoInstanceStarted(TStringList* Params) {
    if (FShowOnNewInstance) {
        Application->Restore();
        Application->BringToFront();
    }
    if (OnInstanceStarted) OnInstanceStarted(this, Params);
}
