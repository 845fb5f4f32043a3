// The tree list's node stream reader on arbitrary input. What it reads in full it writes back
// byte for byte (apart from larger record headers, which are written as 24); a stream it refuses
// raises EReadError and leaves the nodes read so far.

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/exceptions.h"
#include "framework/stream.h"
#include "fuzz/fuzz_check.h"
#include "treelist/plain_tree_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two controls and the streams made once (making a control costs more than reading most
    // inputs); reading a stream clears the nodes a control had, and a stream emptied keeps its
    // memory for the next input.
    static TgxTreeList* const list = new TgxTreeList(nullptr);
    static TgxTreeList* const copy = new TgxTreeList(nullptr);
    static TMemoryStream in, out, again;
    for (TMemoryStream* s : {&in, &out, &again}) s->SetSize(0);
    if (size) in.WriteBuffer(data, Int64(size));
    in.SetPosition(0);
    bool whole = true;
    try {
        list->ReadData(&in);
    } catch (const EReadError&) {
        whole = false;
    }
    // Whatever was read is a tree that writes and reads back the same.
    list->WriteData(&out);
    out.SetPosition(0);
    copy->ReadData(&out);
    copy->WriteData(&again);
    FUZZ_CHECK(again.GetSize() == out.GetSize());
    FUZZ_CHECK(out.GetSize() == 0 || std::memcmp(out.GetMemory(), again.GetMemory(), size_t(out.GetSize())) == 0);
    FUZZ_CHECK(!whole || out.GetSize() <= Int64(size) || size < 4);
    return 0;
}
