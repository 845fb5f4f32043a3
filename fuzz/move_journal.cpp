// The move journal under a fuzzer, against a plain model of files and their descriptions.
//
// The journal's reader takes any text: what it reads is written back the same, and a text cut
// anywhere reads as the moves before the cut (the last one perhaps without its "followed").
//
// Then the input plays a run: up to four files on five names, some described, move one after the
// other (each leaving its description behind or taking it along), the descriptions following at
// once or held by a batch until its end, and the run dies at a point the input chooses: before a
// file moves (its record perhaps cut short), after it moved, after its followers, or after the
// batch stored the descriptions but before the journal went. The next start completes the
// journal with the store's own rule; then every description is that of the file now at its name,
// as the model says (a move that left the description behind lost it), and no name without a
// file has one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/descriptions.h"
#include "catalogue/move_journal.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"

namespace {

constexpr int kNames = 5;

void CheckReader(std::string_view Text, size_t Cut) {
    const std::vector<TJournalMove> moves = ParseMoveJournal(Text);
    std::string written;
    for (const TJournalMove& m : moves) {
        FUZZ_CHECK(!m.OldName.empty() && !m.NewName.empty());
        FUZZ_CHECK(m.OldName.find('\0') == std::string::npos && m.NewName.find('\0') == std::string::npos);
        written += MoveJournalText(m);
    }
    FUZZ_CHECK(ParseMoveJournal(written) == moves);
    // A write cut short: the moves before the cut, the last perhaps not yet followed.
    const std::vector<TJournalMove> cut =
        ParseMoveJournal(std::string_view(written).substr(0, Cut % (written.size() + 1)));
    FUZZ_CHECK(cut.size() <= moves.size());
    for (size_t i = 0; i < cut.size(); ++i) {
        TJournalMove m = cut[i];
        if (i + 1 == cut.size()) m.Followed = moves[i].Followed;
        FUZZ_CHECK(m == moves[i]);
    }
}

struct TInput {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    int Next(int Range) { return At < Size ? Data[At++] % Range : 0; }
};

std::string NameOf(int N) {
    return FuzzScratchFolder() + "f" + std::to_string(N) + (N % 2 ? ".jpg" : ".png");
}

void PlayRun(TInput In) {
    const std::string store = FuzzScratchFolder() + "descrip.dat";
    std::remove(store.c_str());
    SetDescriptionStoreFile(store);
    // The files (by identity) on their names, and each one's description as the model has it.
    std::map<int, int> fileAt;  // name -> file
    std::map<int, std::string> described;
    const int files = 1 + In.Next(4);
    for (int f = 0; f < files; ++f) {
        fileAt[f] = f;
        if (In.Next(3)) {
            described[f] = "file " + std::to_string(f) + (In.Next(2) ? ",\"a, b\"" : "");
            FUZZ_CHECK(assigninidescription(NameOf(f), described[f]));
        }
    }
    // What the store holds for a name, as the run sees it: the held writes of a batch first.
    const bool batch = In.Next(2);
    std::map<std::string, std::optional<std::string>> held;
    auto seen = [&](const std::string& Name) {
        auto it = held.find(Name);
        return it != held.end() ? it->second.value_or("") : ReadStoredDescription(Name);
    };
    std::vector<std::pair<std::string, std::string>> followers;  // held: moved (or dropped, to "")
    std::map<int, bool> keeps;  // file -> its description still goes with it
    for (int f = 0; f < files; ++f) keeps[f] = true;

    std::string journal;
    const int moves = In.Next(7);
    const int crashAt = In.Next(moves + 1);  // moves: the run ends
    const int crashPoint = In.Next(4);  // recorded, moved, followed, (batch) stored
    bool crashed = false;
    for (int i = 0; i < moves && !crashed; ++i) {
        const int from = In.Next(kNames), to = In.Next(kNames);
        const bool follows = In.Next(4) != 0;
        if (!fileAt.count(from) || fileAt.count(to)) continue;
        const std::string oldName = NameOf(from), newName = NameOf(to);
        const std::string record = MoveJournalText({false, oldName, newName, seen(oldName), follows, false});
        if (i == crashAt && crashPoint == 0) {
            // Cut anywhere: the file has not moved.
            journal += record.substr(0, In.Next(int(record.size()) + 1));
            crashed = true;
            break;
        }
        journal += record;
        const int file = fileAt[from];
        fileAt.erase(from);
        fileAt[to] = file;
        if (!follows) keeps[file] = false;
        if (i == crashAt && crashPoint == 1) {
            crashed = true;
            break;
        }
        const std::string value = seen(oldName);
        if (batch) {
            held[oldName] = std::nullopt;
            if (follows && !value.empty()) held[newName] = value;
            followers.push_back({oldName, follows ? newName : std::string()});
        } else if (follows) {
            moveinidescription(oldName, newName);
        } else {
            DeleteStoredDescription(oldName);
        }
        const std::string followed = MoveJournalText({false, oldName, newName, "", follows, true});
        journal += followed.substr(followed.find('\n') + 1);
        if (i == crashAt && crashPoint == 2) crashed = true;
    }
    // A batch that ended stored its writes; a crash before lost them.
    if (batch && (!crashed || crashPoint == 3)) {
        TDescriptionBatch writes;
        for (const auto& [oldName, newName] : followers) {
            if (newName.empty())
                DeleteStoredDescription(oldName);
            else
                moveinidescription(oldName, newName);
        }
    }

    // The next start completes the journal.
    auto exists = [&](const std::string& Name) {
        for (const auto& [name, file] : fileAt)
            if (NameOf(name) == Name) return true;
        return false;
    };
    {
        TDescriptionBatch completing;
        for (const TJournalMove& m : ParseMoveJournal(journal))
            if (MoveTookPlace(m, exists))
                CompleteDescriptionMove(m.OldName, m.NewName, m.Description, m.DescriptionFollows);
    }
    for (int name = 0; name < kNames; ++name) {
        std::string expected;
        if (auto it = fileAt.find(name); it != fileAt.end() && keeps[it->second] && described.count(it->second))
            expected = ">" + described[it->second] + "<";
        FUZZ_CHECK(ReadStoredDescription(NameOf(name)) == expected);
    }
    SetDescriptionStoreFile("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    CheckReader(text, Size ? Data[0] * 131u + Size : 0);
    PlayRun({Data, Size});
    return 0;
}
