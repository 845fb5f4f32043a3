#pragma once
// One running copy per executable file name. `TOneInstance` runs its start protocol when its form
// has been built (`Loaded`): under a lock file it connects to the Unix socket named after the
// executable in the user's runtime folder ($XDG_RUNTIME_DIR, else a 0700 folder of the user's own
// under /tmp). When a copy answers there, this copy hands its command-line parameters over and
// ends without showing its main form; otherwise it replaces a stale socket, listens, and serves
// later copies from the user-interface loop, one hand-over at a time. Both ends check that the
// other runs as the same user; another user's connection is closed unread.
//
// A hand-over: the running copy sends a "ready" byte when it takes the connection, the later copy
// sends its parameters (at most 10, each cut to 4096 bytes on a character boundary), the running
// copy answers a "done" byte once it has them and then fires OnInstanceStarted. A running copy
// that is alive keeps its socket: a later copy waits for its answers while it is busy (with a
// question, say) up to the answer time (20 s), and starts over when it ends first. One that is
// alive but has not answered by then (stuck, or stopped) is not replaced either: the later copy
// neither hands over nor serves (GetNoAnswer), and its owner tells the user and ends. A copy
// killed outright leaves a socket nobody answers, which the next start replaces at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/component.h"

class TStringList;
class TDescriptorWatch;

using TOnInstanceStarted = std::function<void(TObject* Sender, TStringList* Params)>;

// The most parameters a hand-over carries, and the most bytes of each.
constexpr size_t kHandOverMaxParams = 10;
constexpr size_t kHandOverMaxParamBytes = 4096;

// Text cut to at most MaxBytes without splitting a UTF-8 character.
std::string CutOnCharacterBoundary(const std::string& Text, size_t MaxBytes);
// A hand-over message and its checked reader: false for anything malformed or over the limits.
std::string EncodeHandOver(const std::vector<std::string>& Params);
bool DecodeHandOver(const std::string& Message, std::vector<std::string>& Params);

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

    // The folder that holds the sockets: $XDG_RUNTIME_DIR when it is the user's own and private,
    // else "/tmp/lumora-<uid>/" (made 0700 and checked); "" when neither is safe.
    static std::string RuntimeFolder();
    // The wait for the lock file another start holds (10000 ms); tests shorten it.
    static void SetWaitTimeForTesting(Integer Milliseconds);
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
    void StartProtocol();
    // Hands this copy's parameters over on a connection to the running copy: Taken once it has
    // them, Ended when the connection ends first, Refused when another user answers, NoAnswer
    // when the answer time runs out with the connection still open.
    THandOverResult HandOver(int Fd);
    bool Listen();
    void ServeOne();

    bool FShowOnNewInstance = true;
    bool FUseHaltToExit = false;
    bool FHandedOver = false;
    bool FNoAnswer = false;
    int FListenFd = -1;
    std::string FSocketPath;
    std::string FLockPath;
    unsigned long FSocketInode = 0;
    std::unique_ptr<TDescriptorWatch> FWatch;
};
