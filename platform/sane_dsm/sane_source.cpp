/*
 * Presents SANE scanners as a TWAIN source manager with one built-in data source, through the
 * exported DSM_Entry, which forwards every call to a single function-static TSaneSourceManager.
 * Entry sends the manager calls (parent, identity, and status without a destination) to
 * ManagerCall and the rest to SourceCall, which needs an open device. The calls must come in this
 * order: MSG_OPENDSM starts SANE, MSG_OPENDS opens one device, MSG_ENABLEDS arms a session, and
 * events then move FPhase from Idle through Enabled and Transferring to Ended. Every failure goes
 * through Fail, which stores a condition and an optional SANE text; Status then hands these on to
 * StatusText. Capability and the pixel-type helpers translate between TWAIN values and the
 * device's "mode", "depth", "source" and "resolution" options.
 */
#include "platform/sane_dsm/sane_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/controls.h"
#include "framework/dib_reader.h"
#include "framework/dynlib.h"
#include "framework/registry.h"
#include "framework/sysutils.h"
#include "platform/sane_dsm/sane_dialogs.h"
#include "platform/sane_dsm/sane_dib.h"

namespace {

// Name is what sane_open takes and what the registry keeps; Title is what the dialogs show, built
// as "vendor model (name)".
struct TSaneDevice {
    std::string Name;
    std::string Title;
    std::string Vendor;
    std::string Model;
};

// The devices SANE finds; none with Why, what SANE said.
std::vector<TSaneDevice> ListDevices(std::string& Why) {
    std::vector<TSaneDevice> v;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for remote devices as well as local ones.
    const SANE_Status st = sane_get_devices(&list, SANE_FALSE);
    // Why is set before the list is looked at, so an empty but good list still leaves the "finds
    // no scanner" text; callers read it only when the result is empty.
    Why = st != SANE_STATUS_GOOD ? std::string("SANE could not list the scanners: ") + sane_strstatus(st)
                                 : "SANE finds no scanner";
    if (st != SANE_STATUS_GOOD || !list) return v;
    for (; *list; ++list) {
        const SANE_Device* d = *list;
        // A null vendor or model becomes empty, so vendor "V", model "M" and name "dev0" give the
        // title "V M (dev0)".
        std::string vendor = d->vendor ? d->vendor : "", model = d->model ? d->model : "";
        v.push_back({d->name, vendor + " " + model + " (" + d->name + ")", vendor, model});
    }
    return v;
}

// Returns an empty name when the key or value is missing; OpenSource then falls back to the first
// listed device.
std::string DefaultDeviceName() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(SaneSourceKey) || !reg.ValueExists(SaneSourceValue)) return {};
    return reg.ReadString(SaneSourceValue);
}

void KeepDefaultDeviceName(const std::string& Name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // OpenKey with true creates the key when needed; if opening or writing fails, nothing is
    // reported.
    if (reg.OpenKey(SaneSourceKey, true)) reg.WriteString(SaneSourceValue, Name);
}

void Describe(TW_IDENTITY& Id, const TSaneDevice& Device) {
    // Zeroing first leaves every field not set below empty.
    Id = TW_IDENTITY{};
    Id.Id = 1;
    Id.Version.MajorNum = 1;
    TwainSetString(Id.Version.Info, "SANE");
    Id.ProtocolMajor = 1;
    Id.ProtocolMinor = 6;
    Id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    TwainSetString(Id.Manufacturer, Device.Vendor);
    TwainSetString(Id.ProductFamily, Device.Model);
    TwainSetString(Id.ProductName, Device.Name);
}

// Statuses with no case of their own, such as SANE_STATUS_EOF or SANE_STATUS_CANCELLED, fall to
// TWCC_BUMMER.
TW_UINT16 ConditionOf(SANE_Status Status) {
    switch (Status) {
        case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
        case SANE_STATUS_JAMMED: return TWCC_PAPERJAM;
        case SANE_STATUS_INVAL: return TWCC_BADVALUE;
        case SANE_STATUS_IO_ERROR:
        case SANE_STATUS_DEVICE_BUSY:
        case SANE_STATUS_COVER_OPEN:
        case SANE_STATUS_NO_DOCS: return TWCC_OPERATIONERROR;
        default: return TWCC_BUMMER;
    }
}

bool IsLineartMode(const std::string& Mode) {
    return SameText(Mode, "Lineart") || SameText(Mode, "Binary") || SameText(Mode, "Halftone");
}

// Reads one frame to its end (SANE_STATUS_EOF); a frame that passes the largest bitmap is refused.
SANE_Status ReadFrame(SANE_Handle Device, std::vector<SANE_Byte>& Data) {
    // Bytes are appended before the status is checked, so a read that returns data together with
    // SANE_STATUS_EOF keeps its last chunk.
    SANE_Byte buffer[65536];
    for (;;) {
        SANE_Int got = 0;
        SANE_Status st = sane_read(Device, buffer, SANE_Int(sizeof buffer), &got);
        if (got > 0) Data.insert(Data.end(), buffer, buffer + got);
        if (st != SANE_STATUS_GOOD) return st;
        // The size is checked only after a read returns good, so Data can pass the limit by up to
        // one buffer before the frame is refused.
        if (Data.size() > size_t(DibMaxPixels) * 6) return SANE_STATUS_NO_MEM;
    }
}

// A capability container in a global memory block.
HGLOBAL OneValue(TW_UINT16 ItemType, TW_UINT32 Value) {
    // GHND gives a zeroed block; if allocation fails the null handle is returned, and Capability
    // reports that as low memory.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (auto* one = h ? static_cast<TW_ONEVALUE*>(GlobalLock(h)) : nullptr) {
        one->ItemType = ItemType;
        one->Item = Value;
        GlobalUnlock(h);
    }
    return h;
}

HGLOBAL Enumeration(const std::vector<TW_UINT16>& Items, TW_UINT16 Current) {
    size_t at = offsetof(TW_ENUMERATION, ItemList);
    // Each TW_UINT16 item takes two bytes after the header.
    HGLOBAL h = GlobalAlloc(GHND, at + Items.size() * 2);
    if (auto* p = h ? static_cast<Byte*>(GlobalLock(h)) : nullptr) {
        auto* e = reinterpret_cast<TW_ENUMERATION*>(p);
        e->ItemType = TWTY_UINT16;
        e->NumItems = TW_UINT32(Items.size());
        auto it = std::find(Items.begin(), Items.end(), Current);
        // CurrentIndex is the position of Current, or 0 when Current is absent: items {inches,
        // centimetres, pixels} with current centimetres give index 1.
        e->CurrentIndex = it == Items.end() ? 0 : TW_UINT32(it - Items.begin());
        e->DefaultIndex = 0;
        std::memcpy(p + at, Items.data(), Items.size() * 2);
        GlobalUnlock(h);
    }
    return h;
}

// The values a MSG_SET container proposes: its one value, or the items of an enumeration (its
// current one first when the index is valid) or of an array.
std::vector<TW_UINT32> ProposedValues(const TW_CAPABILITY& Cap) {
    std::vector<TW_UINT32> v;
    auto* p = Cap.hContainer ? static_cast<const Byte*>(GlobalLock(Cap.hContainer)) : nullptr;
    // A null or unlockable container yields no values, which Capability refuses as TWCC_BADVALUE.
    if (!p) return v;
    // Every read below is bounded by the real block size, whatever the header claims.
    size_t size = GlobalSize(Cap.hContainer);
    auto item = [&](TW_UINT16 Type, size_t At) {
        TW_UINT32 value = 0;
        // At most four bytes of an item are copied into value; an unknown item type reads as 0.
        size_t n = Type < std::size(TwainItemSizes) ? std::min<size_t>(TwainItemSizes[Type], 4) : 0;
        if (n && At + n <= size) std::memcpy(&value, p + At, n);
        return value;
    };
    if (Cap.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
        auto* one = reinterpret_cast<const TW_ONEVALUE*>(p);
        v.push_back(item(one->ItemType, offsetof(TW_ONEVALUE, Item)));
    } else if ((Cap.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) ||
               (Cap.ConType == TWON_ARRAY && size >= offsetof(TW_ARRAY, ItemList))) {
        bool isEnum = Cap.ConType == TWON_ENUMERATION;
        TW_UINT16 type = isEnum ? reinterpret_cast<const TW_ENUMERATION*>(p)->ItemType
                                : reinterpret_cast<const TW_ARRAY*>(p)->ItemType;
        TW_UINT32 count = isEnum ? reinterpret_cast<const TW_ENUMERATION*>(p)->NumItems
                                 : reinterpret_cast<const TW_ARRAY*>(p)->NumItems;
        size_t at = isEnum ? offsetof(TW_ENUMERATION, ItemList) : offsetof(TW_ARRAY, ItemList);
        // each is the full item size, which can exceed four, and the loop stops at the first item
        // that would not fit in the block.
        size_t each = type < std::size(TwainItemSizes) ? TwainItemSizes[type] : 0;
        for (TW_UINT32 i = 0; each && i < count && at + (i + 1) * each <= size; ++i)
            v.push_back(item(type, at + i * each));
        if (isEnum) {
            TW_UINT32 current = reinterpret_cast<const TW_ENUMERATION*>(p)->CurrentIndex;
            // rotate moves the current item to the front and shifts the earlier ones right: {a, b,
            // c} with index 2 becomes {c, a, b}.
            if (current < v.size()) std::rotate(v.begin(), v.begin() + current, v.begin() + current + 1);
        }
    }
    GlobalUnlock(Cap.hContainer);
    return v;
}

}  // namespace

// ---- Calls -----------------------------------------------------------------------------------

TW_UINT16 TSaneSourceManager::Fail(TW_UINT16 Condition, std::string Text) {
    // Every failure path comes through here; the stored condition and text wait for the next
    // Status call.
    FCondition = Condition;
    FConditionText = std::move(Text);
    return TWRC_FAILURE;
}

TW_UINT16 TSaneSourceManager::Fail(TW_UINT16 Condition, const std::string& Step, SANE_Status Status) {
    // The step and SANE's own wording are joined, as in "the scan failed: " followed by
    // sane_strstatus.
    return Fail(Condition, Step + ": " + sane_strstatus(Status));
}

// The condition of the last failure, which reading clears.
TW_UINT16 TSaneSourceManager::Status(TW_STATUS& Out) {
    Out = TW_STATUS{FCondition, 0};
    // The condition and text are moved to the reported pair and the current one is cleared, so a
    // second Status call without a new failure reports success.
    FReportedCondition = FCondition;
    FReportedText = std::exchange(FConditionText, std::string());
    FCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

// The text of the status read last, when it is the one asked about and SANE said why; else no
// text (the engine says what the condition code means).
TW_UINT16 TSaneSourceManager::StatusText(TW_STATUSUTF8& Out) const {
    Out.Size = 0;
    Out.UTF8string = nullptr;
    // Text is given only for the condition code the last Status call returned, and only when that
    // failure carried text.
    if (Out.Status.ConditionCode != FReportedCondition || FReportedText.empty()) return TWRC_SUCCESS;
    HGLOBAL block = GlobalAlloc(GHND, FReportedText.size() + 1);
    auto* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!text) {
        // If the block cannot be locked it is freed and the call still succeeds, with no text.
        if (block) GlobalFree(block);
        return TWRC_SUCCESS;
    }
    std::memcpy(text, FReportedText.c_str(), FReportedText.size() + 1);
    GlobalUnlock(block);
    Out.Size = TW_UINT32(FReportedText.size() + 1);
    // The block now belongs to the caller.
    Out.UTF8string = block;
    return TWRC_SUCCESS;
}

TW_UINT16 TSaneSourceManager::Entry(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                    TW_MEMREF Data) {
    // Data may be null only with MSG_NULL.
    if (!Origin || (!Data && MSG != MSG_NULL)) return Fail(TWCC_BADVALUE);
    try {
        // Status calls without a destination go to the manager; with a destination they reach the
        // source, which needs an open device.
        if (DAT == DAT_PARENT || DAT == DAT_IDENTITY || ((DAT == DAT_STATUS || DAT == DAT_STATUSUTF8) && !Dest)) {
            if (DG != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
            return ManagerCall(DAT, MSG, Data);
        }
        // Any non-null Dest is taken as the one open device; it is not compared with that device's
        // identity.
        if (!Dest || !FDevice) return Fail(TWCC_BADDEST);
        return SourceCall(DG, DAT, MSG, Data);
    } catch (...) {
        // Nothing may unwind into the caller: it is a C entry point.
        return Fail(TWCC_BUMMER);
    }
}

TW_UINT16 TSaneSourceManager::ManagerCall(TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data) {
    switch (DAT) {
        case DAT_PARENT:
            if (MSG == MSG_OPENDSM) return OpenManager();
            if (MSG == MSG_CLOSEDSM) {
                CloseManager();
                return TWRC_SUCCESS;
            }
            break;
        case DAT_IDENTITY:
            // Identity calls need MSG_OPENDSM first, and closing needs an open device.
            if (!FManagerOpen) return Fail(TWCC_SEQERROR);
            if (MSG == MSG_OPENDS) return OpenSource(*static_cast<TW_IDENTITY*>(Data));
            if (MSG == MSG_USERSELECT) return UserSelect(*static_cast<TW_IDENTITY*>(Data));
            if (MSG == MSG_CLOSEDS) {
                if (!FDevice) return Fail(TWCC_SEQERROR);
                CloseSource();
                return TWRC_SUCCESS;
            }
            break;
        case DAT_STATUS:
            if (MSG == MSG_GET) return Status(*static_cast<TW_STATUS*>(Data));
            break;
        case DAT_STATUSUTF8:
            if (MSG == MSG_GET) return StatusText(*static_cast<TW_STATUSUTF8*>(Data));
            break;
        default: break;
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TSaneSourceManager::SourceCall(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data) {
    if (DG == DG_IMAGE && DAT == DAT_IMAGENATIVEXFER && MSG == MSG_GET) {
        // An image transfer is allowed only after ProcessEvent has announced MSG_XFERREADY and
        // before the transfers end.
        if (FPhase != TPhase::Transferring) return Fail(TWCC_SEQERROR);
        return NativeTransfer(*static_cast<TW_HANDLE*>(Data));
    }
    if (DG != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
    switch (DAT) {
        case DAT_USERINTERFACE:
            if (MSG == MSG_ENABLEDS) {
                // Only ShowUI is kept here; the dialog and the scan are left to ProcessEvent.
                FShowUI = static_cast<TW_USERINTERFACE*>(Data)->ShowUI != 0;
                FPhase = TPhase::Enabled;
                PostMessage(nullptr, WM_NULL, 0, 0);  // the caller's loop offers us its next message
                return TWRC_SUCCESS;
            }
            if (MSG == MSG_DISABLEDS) {
                // Disabling returns to Idle from any phase, which also stops the repeated
                // MSG_CLOSEDSREQ events.
                FPhase = TPhase::Idle;
                return TWRC_SUCCESS;
            }
            break;
        case DAT_EVENT:
            if (MSG == MSG_PROCESSEVENT) return ProcessEvent(*static_cast<TW_EVENT*>(Data));
            break;
        case DAT_PENDINGXFERS:
            if (MSG == MSG_ENDXFER || MSG == MSG_RESET)
                return EndTransfer(*static_cast<TW_PENDINGXFERS*>(Data), MSG == MSG_RESET);
            if (MSG == MSG_GET) {
                // At most one transfer is reported as pending, and only while transferring.
                static_cast<TW_PENDINGXFERS*>(Data)->Count = FPhase == TPhase::Transferring ? 1 : 0;
                return TWRC_SUCCESS;
            }
            break;
        case DAT_CAPABILITY: return Capability(MSG, *static_cast<TW_CAPABILITY*>(Data));
        case DAT_STATUS:
            if (MSG == MSG_GET) return Status(*static_cast<TW_STATUS*>(Data));
            break;
        case DAT_STATUSUTF8:
            if (MSG == MSG_GET) return StatusText(*static_cast<TW_STATUSUTF8*>(Data));
            break;
        default: break;
    }
    return Fail(TWCC_BADPROTOCOL);
}

// ---- The manager -----------------------------------------------------------------------------

TW_UINT16 TSaneSourceManager::OpenManager() {
    // A second open succeeds without starting SANE again.
    if (FManagerOpen) return TWRC_SUCCESS;
    SANE_Int version = 0;
    // The version is not used, and no authorization callback is given.
    const SANE_Status st = sane_init(&version, nullptr);
    if (st != SANE_STATUS_GOOD) return Fail(TWCC_BUMMER, "SANE could not be started", st);
    FManagerOpen = true;
    return TWRC_SUCCESS;
}

void TSaneSourceManager::CloseManager() {
    if (!FManagerOpen) return;
    // The open device is closed before sane_exit shuts SANE down.
    CloseSource();
    sane_exit();
    FManagerOpen = false;
}

TW_UINT16 TSaneSourceManager::OpenSource(TW_IDENTITY& Identity) {
    // Only one source can be open at a time.
    if (FDevice) return Fail(TWCC_SEQERROR);
    std::string why;
    std::vector<TSaneDevice> devices = ListDevices(why);
    if (devices.empty()) return Fail(TWCC_NODS, why);
    std::string wanted = DefaultDeviceName();
    auto it = std::find_if(devices.begin(), devices.end(), [&](const TSaneDevice& d) { return d.Name == wanted; });
    // The device kept in the registry is opened when it is listed; otherwise the first device SANE
    // lists is opened.
    const TSaneDevice& device = it != devices.end() ? *it : devices.front();
    const SANE_Status opened = sane_open(device.Name.c_str(), &FDevice);
    if (opened != SANE_STATUS_GOOD) {
        // FDevice is cleared because sane_open may have written to it despite failing.
        FDevice = nullptr;
        return Fail(TWCC_NODS, "SANE could not open " + device.Title, opened);
    }
    FDeviceName = device.Name;
    FDeviceTitle = device.Title;
    // Session state is reset for the new device: a transfer count of -1 means no page limit in
    // EndTransfer, and units start as inches.
    FPhase = TPhase::Idle;
    FStarted = false;
    FXferCount = -1;
    FUnits = TWUN_INCHES;
    Describe(Identity, device);
    return TWRC_SUCCESS;
}

void TSaneSourceManager::CloseSource() {
    if (!FDevice) return;
    sane_cancel(FDevice);
    sane_close(FDevice);
    FDevice = nullptr;
    FPhase = TPhase::Idle;
    FStarted = false;
}

// Selection opens nothing; it only keeps the chosen name in the registry for the next OpenSource
// and describes that device to the caller.
TW_UINT16 TSaneSourceManager::UserSelect(TW_IDENTITY& Identity) {
    std::string why;
    std::vector<TSaneDevice> devices = ListDevices(why);
    if (devices.empty()) return Fail(TWCC_NODS, why);
    std::vector<std::string> titles;
    // When the kept name is not listed, the dialog starts on the first device.
    Integer current = 0;
    std::string wanted = DefaultDeviceName();
    for (size_t i = 0; i < devices.size(); ++i) {
        titles.push_back(devices[i].Title);
        if (devices[i].Name == wanted) current = Integer(i);
    }
    Integer chosen = RunSaneSelectDialog(titles, current);
    // Any index outside the list, such as -1, counts as a cancel, and the registry is left
    // unchanged.
    if (chosen < 0 || size_t(chosen) >= devices.size()) return TWRC_CANCEL;
    KeepDefaultDeviceName(devices[size_t(chosen)].Name);
    Describe(Identity, devices[size_t(chosen)]);
    return TWRC_SUCCESS;
}

// ---- The source ------------------------------------------------------------------------------

TW_UINT16 TSaneSourceManager::ProcessEvent(TW_EVENT& Event) {
    // Each event is answered with MSG_NULL unless a case below sets another message.
    Event.TWMessage = MSG_NULL;
    if (FPhase == TPhase::Enabled) {
        // The page count starts again with every enabled session, so CAP_XFERCOUNT limits each
        // session separately.
        FPages = 0;
        if (FShowUI) {
            TSaneScanChoice choice;
            choice.Modes = StringChoices("mode");
            choice.Sources = StringChoices("source");
            choice.Resolutions = ResolutionChoices();
            choice.Mode = GetString("mode");
            choice.Source = GetString("source");
            choice.Resolution = Integer(std::lround(GetNumber("resolution")));
            // Cancelling the dialog ends the session at once: the application is asked to close
            // the source, and no scan is made.
            if (!RunSaneScanDialog(FDeviceTitle, choice)) {
                FPhase = TPhase::Ended;
                Event.TWMessage = MSG_CLOSEDSREQ;
                return TWRC_DSEVENT;
            }
            // The mode is written only when it differs from the current one; source and resolution
            // are written whenever the dialog gives them, and every setter failure is ignored.
            if (!choice.Mode.empty() && choice.Mode != GetString("mode")) SetString("mode", choice.Mode);
            if (!choice.Source.empty()) SetString("source", choice.Source);
            if (choice.Resolution > 0) SetNumber("resolution", choice.Resolution);
        }
        // With or without the dialog, the session moves to Transferring and announces one ready
        // image.
        FPhase = TPhase::Transferring;
        Event.TWMessage = MSG_XFERREADY;
        return TWRC_DSEVENT;
    }
    if (FPhase == TPhase::Ended) {
        // Once ended, every event asks the application to close the source until it disables it.
        Event.TWMessage = MSG_CLOSEDSREQ;
        return TWRC_DSEVENT;
    }
    return TWRC_NOTDSEVENT;
}

TW_UINT16 TSaneSourceManager::NativeTransfer(TW_HANDLE& Image) {
    Image = nullptr;
    // FStarted means EndTransfer has already started this page; it is cleared so that a later
    // transfer starts its own scan.
    SANE_Status st = FStarted ? SANE_STATUS_GOOD : sane_start(FDevice);
    FStarted = false;
    std::vector<TSaneFrame> frames;
    // Each pass reads the frame parameters and the frame to its end, and keeps the frame; a frame
    // without last_frame begins another pass with sane_start.
    while (st == SANE_STATUS_GOOD) {
        TSaneFrame frame;
        st = sane_get_parameters(FDevice, &frame.Params);
        if (st != SANE_STATUS_GOOD) break;
        st = ReadFrame(FDevice, frame.Data);
        // Only SANE_STATUS_EOF ends a frame well; it is then turned back into good so the loop can
        // go on.
        if (st != SANE_STATUS_EOF) break;
        st = SANE_STATUS_GOOD;
        bool last = frame.Params.last_frame;
        frames.push_back(std::move(frame));
        if (last) break;
        st = sane_start(FDevice);  // the next frame of a three-pass scan
    }
    if (st != SANE_STATUS_GOOD) {
        sane_cancel(FDevice);
        // A cancel from the device gives TWRC_CANCEL without storing a failure; every other error
        // is mapped by ConditionOf.
        if (st == SANE_STATUS_CANCELLED) return TWRC_CANCEL;
        return Fail(ConditionOf(st), "the scan failed", st);
    }
    // The resolution is read from the device after the scan and passed with the frames to build
    // the bitmap.
    Image = SaneFramesToDib(frames, GetNumber("resolution"));
    if (!Image) {
        sane_cancel(FDevice);
        return Fail(TWCC_LOWMEMORY);
    }
    // Only delivered images are counted; the phase stays Transferring until MSG_ENDXFER or
    // MSG_RESET.
    ++FPages;
    return TWRC_XFERDONE;
}

TW_UINT16 TSaneSourceManager::EndTransfer(TW_PENDINGXFERS& Pending, bool Reset) {
    Pending.Count = 0;
    // Outside a transfer, a reset is harmless, but ending a transfer is a sequence error.
    if (FPhase != TPhase::Transferring) return Reset ? TWRC_SUCCESS : Fail(TWCC_SEQERROR);
    // Another page is tried only for a feeder source, without a reset, and while the count is
    // unlimited or not yet reached: with FXferCount 3 and FPages 1, a started page leaves Count 2.
    if (!Reset && FeederSelected() && (FXferCount < 0 || FPages < FXferCount)) {
        // The feeder has another page when the next scan starts.
        SANE_Status st = sane_start(FDevice);
        if (st == SANE_STATUS_GOOD) {
            FStarted = true;
            // An unlimited count reports 0xFFFF pending pages.
            Pending.Count = FXferCount < 0 ? TW_UINT16(0xFFFF) : TW_UINT16(FXferCount - FPages);
        } else if (st != SANE_STATUS_NO_DOCS) {
            Fail(ConditionOf(st), "the next page could not be started", st);
        }
    }
    // With nothing pending, the scan is cancelled and the session ends.
    if (Pending.Count == 0) {
        sane_cancel(FDevice);
        FStarted = false;
        TransfersEnded();
    }
    return TWRC_SUCCESS;
}

void TSaneSourceManager::TransfersEnded() {
    // The posted message gives the application's loop an event on which ProcessEvent can send
    // MSG_CLOSEDSREQ.
    FPhase = TPhase::Ended;
    PostMessage(nullptr, WM_NULL, 0, 0);  // so the caller's loop hears our request to close
}

TW_UINT16 TSaneSourceManager::Capability(TW_UINT16 MSG, TW_CAPABILITY& Cap) {
    // MSG_GET answers with an enumeration where one is offered; MSG_GETCURRENT and MSG_GETDEFAULT
    // always answer with one value.
    bool get = MSG == MSG_GET || MSG == MSG_GETCURRENT || MSG == MSG_GETDEFAULT;
    if (!get && MSG != MSG_SET) return Fail(TWCC_CAPBADOPERATION);
    // Capabilities can be set only while the source is idle, before enabling or after disabling.
    if (!get && FPhase != TPhase::Idle) return Fail(TWCC_SEQERROR);
    std::vector<TW_UINT32> proposed = get ? std::vector<TW_UINT32>{} : ProposedValues(Cap);
    // An empty or unreadable proposal is refused before the capability is looked at, so it gives
    // TWCC_BADVALUE even for an unsupported capability.
    if (!get && proposed.empty()) return Fail(TWCC_BADVALUE);
    HGLOBAL answer = nullptr;
    TW_UINT16 conType = TWON_ONEVALUE;
    switch (Cap.Cap) {
        case ICAP_PIXELTYPE: {
            if (MSG == MSG_GET) {
                answer = Enumeration(PixelTypes(), CurrentPixelType());
                conType = TWON_ENUMERATION;
            } else if (get) {
                // For the pixel type, MSG_GETDEFAULT also reports the current type.
                answer = OneValue(TWTY_UINT16, CurrentPixelType());
            } else {
                // The current type when it is among those proposed, else the first proposed.
                TW_UINT16 current = CurrentPixelType();
                bool keep = std::find(proposed.begin(), proposed.end(), current) != proposed.end();
                // The option status is cleared first, so a failure can be told apart: a SANE
                // refusal or a type no mode matches.
                FOptionStatus = SANE_STATUS_GOOD;
                // Only the first proposed value is tried when the current type is not proposed.
                if (!keep && !SetPixelType(TW_UINT16(proposed.front()))) {
                    if (FOptionStatus != SANE_STATUS_GOOD)
                        return Fail(TWCC_BADVALUE, "SANE refused the scan mode", FOptionStatus);
                    return Fail(TWCC_BADVALUE, "the scanner has no scan mode for that kind of picture");
                }
                return TWRC_SUCCESS;
            }
            break;
        }
        case ICAP_BITDEPTH:
            // The bit depth cannot be changed, only confirmed: the proposal must equal the depth
            // the current pixel type implies.
            if (!get) return SetBitDepth(TW_UINT16(proposed.front())) ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
            answer = OneValue(TWTY_UINT16, CurrentBitDepth());
            break;
        case ICAP_UNITS:
            if (!get) {
                TW_UINT16 units = TW_UINT16(proposed.front());
                // Only inches, centimetres and pixels are accepted.
                if (units != TWUN_INCHES && units != TWUN_CENTIMETERS && units != TWUN_PIXELS)
                    return Fail(TWCC_BADVALUE);
                FUnits = units;
                return TWRC_SUCCESS;
            }
            if (MSG == MSG_GET) {
                answer = Enumeration({TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS}, FUnits);
                conType = TWON_ENUMERATION;
            } else {
                answer = OneValue(TWTY_UINT16, MSG == MSG_GETDEFAULT ? TWUN_INCHES : FUnits);
            }
            break;
        case CAP_XFERCOUNT:
            if (!get) {
                // The value is read as unsigned 16 bits and then taken as signed, so 0xFFFF
                // becomes -1; -1 and positive counts are accepted.
                auto count = TW_INT16(TW_UINT16(proposed.front()));
                if (count == 0 || count < -1) return Fail(TWCC_BADVALUE);
                FXferCount = count;
                return TWRC_SUCCESS;
            }
            // -1 is stored as 0xFFFF in the value's item.
            answer = OneValue(TWTY_INT16, TW_UINT16(MSG == MSG_GETDEFAULT ? -1 : FXferCount));
            break;
        default: return Fail(TWCC_CAPUNSUPPORTED);
    }
    // A null answer here can come only from a failed GlobalAlloc.
    if (!answer) return Fail(TWCC_LOWMEMORY);
    Cap.ConType = conType;
    // The caller owns the returned container.
    Cap.hContainer = answer;
    return TWRC_SUCCESS;
}

// ---- Device options --------------------------------------------------------------------------

SANE_Int TSaneSourceManager::FindOption(const char* Name) const {
    if (!FDevice) return -1;
    // The search starts at option 1 and ends at the first null descriptor; an inactive option with
    // the right name is passed over.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, i);
        if (!d) return -1;
        if (d->name && std::strcmp(d->name, Name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) return i;
    }
}

std::string TSaneSourceManager::GetString(const char* Name) const {
    SANE_Int i = FindOption(Name);
    if (i < 0) return {};
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, i);
    if (d->type != SANE_TYPE_STRING || d->size <= 0) return {};
    // The buffer is one byte longer than the option and zeroed, so the value stays NUL-terminated
    // even if the backend fills every byte.
    std::vector<char> buffer(size_t(d->size) + 1, 0);
    if (sane_control_option(FDevice, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD) return {};
    return buffer.data();
}

double TSaneSourceManager::GetNumber(const char* Name) const {
    SANE_Int i = FindOption(Name);
    if (i < 0) return 0;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, i);
    // An option smaller than one word reads as 0; an array option is read whole, but only its
    // first element is returned.
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < SANE_Int(sizeof(SANE_Word))) return 0;
    std::vector<SANE_Word> value(size_t(d->size) / sizeof(SANE_Word), 0);
    if (sane_control_option(FDevice, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return 0;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value[0]) : double(value[0]);
}

bool TSaneSourceManager::SetString(const char* Name, const std::string& Value) {
    SANE_Int i = FindOption(Name);
    if (i < 0) return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, i);
    // The value and its NUL must fit in the option size: a size of 8 allows at most 7 characters.
    if (d->type != SANE_TYPE_STRING || Value.size() + 1 > size_t(std::max(d->size, 0))) return false;
    std::vector<char> buffer(size_t(d->size), 0);
    std::memcpy(buffer.data(), Value.data(), Value.size());
    const SANE_Status st = sane_control_option(FDevice, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    // Only failures are recorded, so FOptionStatus keeps the last refusal since the caller cleared
    // it.
    if (st != SANE_STATUS_GOOD) FOptionStatus = st;
    return st == SANE_STATUS_GOOD;
}

bool TSaneSourceManager::SetNumber(const char* Name, double Value) {
    SANE_Int i = FindOption(Name);
    if (i < 0) return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, i);
    if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) return false;
    // An integer option gets the rounded value, so 299.6 becomes 300; with no info pointer, SANE
    // cannot report a changed value back.
    SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(Value) : SANE_Word(std::lround(Value));
    const SANE_Status st = sane_control_option(FDevice, i, SANE_ACTION_SET_VALUE, &w, nullptr);
    if (st != SANE_STATUS_GOOD) FOptionStatus = st;
    return st == SANE_STATUS_GOOD;
}

std::vector<std::string> TSaneSourceManager::StringChoices(const char* Name) const {
    std::vector<std::string> v;
    SANE_Int i = FindOption(Name);
    if (i < 0) return v;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, i);
    // Only a string-list constraint yields choices; any other option gives an empty list.
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list)
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) v.emplace_back(*s);
    return v;
}

std::vector<Integer> TSaneSourceManager::ResolutionChoices() const {
    std::vector<Integer> v;
    SANE_Int i = FindOption("resolution");
    if (i < 0) return v;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, i);
    auto number = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        // In a SANE word list, element 0 holds the count of the values that follow it.
        for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k)
            v.push_back(Integer(std::lround(number(d->constraint.word_list[k]))));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        double lo = number(d->constraint.range->min), hi = number(d->constraint.range->max);
        // A range yields the common resolutions inside it, step size ignored: 50 to 600 gives 50,
        // 75, 100, 150, 200, 300 and 600.
        for (Integer r : {25, 50, 75, 100, 150, 200, 300, 600, 1200, 2400})
            if (r >= lo && r <= hi) v.push_back(r);
    }
    Integer current = Integer(std::lround(GetNumber("resolution")));
    // A current resolution missing from the list is added and the list sorted: 400 joins between
    // 300 and 600.
    if (current > 0 && std::find(v.begin(), v.end(), current) == v.end()) {
        v.push_back(current);
        std::sort(v.begin(), v.end());
    }
    return v;
}

bool TSaneSourceManager::FeederSelected() const {
    std::string source = LowerCase(GetString("source"));
    // A feeder is recognised only by its lowered name containing "feeder" or "adf", as in "ADF
    // Front".
    return source.find("feeder") != std::string::npos || source.find("adf") != std::string::npos;
}

std::vector<TW_UINT16> TSaneSourceManager::PixelTypes() const {
    bool bw = false, grey = false, colour = false;
    for (const std::string& mode : StringChoices("mode")) {
        if (IsLineartMode(mode)) bw = true;
        if (SameText(mode, "Gray") || SameText(mode, "Grey")) grey = true;
        if (SameText(mode, "Color") || SameText(mode, "Colour")) colour = true;
    }
    // A grey mode with 1-bit samples is lineart too.
    SANE_Int depth = FindOption("depth");
    // When a grey mode exists and the depth list offers 1, black and white is offered too.
    if (grey && depth >= 0) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(FDevice, depth);
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list)
            for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k) bw = bw || d->constraint.word_list[k] == 1;
    }
    std::vector<TW_UINT16> types;
    if (bw) types.push_back(TWPT_BW);
    if (grey) types.push_back(TWPT_GRAY);
    if (colour) types.push_back(TWPT_RGB);
    // When no mode is recognised, the current type alone is offered, so the list is never empty.
    if (types.empty()) types.push_back(CurrentPixelType());
    return types;
}

TW_UINT16 TSaneSourceManager::CurrentPixelType() const {
    std::string mode = GetString("mode");
    if (SameText(mode, "Color") || SameText(mode, "Colour")) return TWPT_RGB;
    if (IsLineartMode(mode)) return TWPT_BW;
    // Any other mode, even an empty one when there is no mode option, means black and white at
    // depth 1 and grey otherwise.
    return GetNumber("depth") == 1 ? TWPT_BW : TWPT_GRAY;
}

bool TSaneSourceManager::SetPixelType(TW_UINT16 Type) {
    std::vector<std::string> modes = StringChoices("mode");
    auto find = [&](auto Match) {
        auto it = std::find_if(modes.begin(), modes.end(), Match);
        // find returns the first matching mode name, or an empty string.
        return it == modes.end() ? std::string() : *it;
    };
    std::string grey = find([](const std::string& m) { return SameText(m, "Gray") || SameText(m, "Grey"); });
    std::string colour = find([](const std::string& m) { return SameText(m, "Color") || SameText(m, "Colour"); });
    std::string lineart = find(IsLineartMode);
    switch (Type) {
        case TWPT_BW:
            // A lineart mode is preferred for black and white; otherwise grey at depth 1 is used,
            // and both writes must succeed.
            if (!lineart.empty()) return SetString("mode", lineart);
            return !grey.empty() && SetString("mode", grey) && SetNumber("depth", 1);
        case TWPT_GRAY:
            if (grey.empty() || !SetString("mode", grey)) return false;
            // Depth 8 is set only when the device has a depth option.
            return FindOption("depth") < 0 || SetNumber("depth", 8);
        case TWPT_RGB:
            if (colour.empty() || !SetString("mode", colour)) return false;
            return FindOption("depth") < 0 || SetNumber("depth", 8);
        default: return false;
    }
}

TW_UINT16 TSaneSourceManager::CurrentBitDepth() const {
    // The depth follows from the pixel type, not the depth option, so a 16-bit grey mode still
    // reports 8.
    switch (CurrentPixelType()) {
        case TWPT_BW: return 1;
        case TWPT_RGB: return 24;
        default: return 8;
    }
}

bool TSaneSourceManager::SetBitDepth(TW_UINT16 Bits) {
    return Bits == CurrentBitDepth();
}

// ---- The entry point -------------------------------------------------------------------------

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest,
                                                                      TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                                                      TW_MEMREF pData) {
    // The manager is created on the first call and shared by every caller in the process.
    static TSaneSourceManager manager;
    return manager.Entry(pOrigin, pDest, DG, DAT, MSG, pData);
}
