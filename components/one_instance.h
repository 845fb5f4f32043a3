#pragma once
// One running copy per executable file name. `TOneInstance` runs its start protocol when its form
// has been built (`Loaded`): under a lock file it connects to the Unix socket named after the
// executable in the user's runtime folder ($XDG_RUNTIME_DIR, else a 0700 folder of the user's own
// in the user's cache folder, which no other user can make first). When a copy answers there, this
// copy hands its command-line parameters over and ends without showing its main form; otherwise it
// replaces a stale socket, listens, and serves later copies from the user-interface loop. Both ends
// check that the other runs as the same user; another user's connection is closed unread. A copy
// that finds no runtime folder that is the user's own and private, or cannot make, reach or listen
// on its socket there, runs alone, and its owner says so (GetRefusedFolder, GetSocketError).
//
// A hand-over: the running copy sends a "ready" byte when it takes the connection, the later copy
// sends its parameters (at most 10, each cut to 4096 bytes on a character boundary), the running
// copy answers a "done" byte once it has them and then fires OnInstanceStarted. The running copy
// reads each connection as its bytes come, without waiting in its loop, so a connection that
// sends nothing or half a hand-over holds neither the window nor other starts; it is closed after
// 2 s. Hand-overs are answered one at a time: while a handler runs (asking a question, say), the
// next start waits for its answer. A running copy that is alive keeps its socket: a later copy
// waits for its answers up to the answer time (20 s, for the whole start), and starts over when
// the running copy ends first. One that is alive but has not answered by then (stuck, or stopped)
// is not replaced either: the later copy neither hands over nor serves (GetNoAnswer), and its
// owner tells the user and ends. A copy killed outright leaves a socket nobody answers, which the
// next start replaces at once.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/component.h"

class TStringList;
class TDescriptorWatch;
class TTimer;

using TOnInstanceStarted = std::function<void(TObject* Sender, TStringList* Params)>;

// The most parameters a hand-over carries, and the most bytes of each.
constexpr size_t kHandOverMaxParams = 10;
constexpr size_t kHandOverMaxParamBytes = 4096;

// Text cut to at most MaxBytes without splitting a UTF-8 character.
std::string CutOnCharacterBoundary(const std::string& Text, size_t MaxBytes);
// A hand-over message and its checked reader: false for anything malformed or over the limits.
std::string EncodeHandOver(const std::vector<std::string>& Params);
bool DecodeHandOver(const std::string& Message, std::vector<std::string>& Params);
// How many more bytes the message that begins with Start needs at least: 0 when it is whole;
// false when it is malformed or over the limits whatever follows.
bool HandOverBytesMissing(const std::string& Start, size_t& Missing);

class TOneInstance : public TComponent {
    LUMORA_CLASS(TOneInstance, TComponent)
public:
    // A second one in the process raises EComponentError.
    explicit TOneInstance(TComponent* AOwner);
    ~TOneInstance() override;
    void Loaded() override;

    bool GetShowOnNewInstance() const { return FShowOnNewInstance; }
    void SetShowOnNewInstance(bool Value) { FShowOnNewInstance = Value; }
    bool GetUseHaltToExit() const { return FUseHaltToExit; }
    void SetUseHaltToExit(bool Value) { FUseHaltToExit = Value; }
    // True in the copy that serves hand-overs.
    bool IsFirstInstance() const { return FListenFd >= 0; }
    // True when this copy handed its parameters to a running copy and is ending.
    bool GetHandedOver() const { return FHandedOver; }
    // True when a running copy took this copy's connection but did not answer within the answer
    // time: this copy must not run (its main form is not shown); its owner says so and ends.
    bool GetNoAnswer() const { return FNoAnswer; }
    // The socket this copy listens on ("" when it serves none).
    const std::string& GetSocketPath() const { return FSocketPath; }
    // The runtime folder this copy could not use, "" when there was none such: one that is not
    // the user's own and private, or whose socket name is too long. Such a copy runs alone, and
    // later starts run beside it; its owner says so.
    const std::string& GetRefusedFolder() const { return FRefusedFolder; }
    // The errno of a socket this copy could not make, reach or listen on (GetSocketPath names it;
    // 0 when there was none such): it then runs alone, and later starts run beside it; its owner
    // says so.
    int GetSocketError() const { return FSocketError; }

    // The folder that holds the sockets: $XDG_RUNTIME_DIR when it is the user's own and private,
    // else "lumora-run-<host>/" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made
    // 0700. Refused (the folder it would be, when it is not the user's own and private; "" when
    // there is no cache folder) is set when neither can be used, and "" is answered.
    static std::string RuntimeFolder(std::string* Refused = nullptr);
    // The wait for the lock file another start holds (10000 ms); tests shorten it.
    static void SetWaitTimeForTesting(Integer Milliseconds);
    // The time a running copy gives a connection to bring its parameters (2000 ms); tests
    // lengthen it.
    static void SetReadLimitForTesting(Integer Milliseconds);
    // The longest wait for a running copy's answers (20000 ms).
    static void SetAnswerWaitTime(Integer Milliseconds);
    static Integer GetAnswerWaitTime();

    TOnInstanceStarted OnInstanceStarted;

protected:
    // Brings the application forward (ShowOnNewInstance), then fires OnInstanceStarted.
    virtual void DoInstanceStarted(TStringList* Params);
    // The name of the socket: the executable's file name.
    virtual std::string InstanceName() const;
    // The parameters handed over: the command line's, without the program, each as
    // ParamFileName makes it (the running copy has a working folder of its own).
    virtual std::vector<std::string> CommandLineParams() const;

private:
    enum class THandOverResult { Taken, Ended, Refused, NoAnswer };
    struct TConnection;
    void StartProtocol();
    // Hands this copy's parameters over on a connection to the running copy by the deadline:
    // Taken once it has them, Ended when the connection ends first, Refused when another user
    // answers, NoAnswer when the time runs out with the connection still open.
    THandOverResult HandOver(int Fd, std::chrono::steady_clock::time_point Deadline);
    bool Listen();
    // The connections waiting on the socket are taken; their bytes are read as they come.
    void AcceptConnections();
    void ReadConnection(TConnection* Connection);
    void DropConnection(TConnection* Connection);
    // Connections past their time without a whole message are closed.
    void DropLateConnections();
    // Answers the connections that brought a whole message, in the order they came, and fires
    // the handler for each; nothing while a handler runs (the one that runs takes them after).
    void ServeWhole();

    bool FShowOnNewInstance = true;
    bool FUseHaltToExit = false;
    bool FHandedOver = false;
    bool FNoAnswer = false;
    bool FServing = false;
    int FListenFd = -1;
    std::string FSocketPath;
    std::string FLockPath;
    std::string FRefusedFolder;
    int FSocketError = 0;
    unsigned long FSocketInode = 0;
    std::unique_ptr<TDescriptorWatch> FWatch;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    TTimer* FDropTimer = nullptr;
};
