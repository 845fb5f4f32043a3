#include "framework/fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/db_internal.h"
#include "framework/formatting.h"

// ---------------------------------------------------------------------------------------------
// TStringField / TWideStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    FSize = 20;
}

Integer TStringField::GetDataSize() const {
    return FSize * 4 + 1;
}

void TStringField::SetFixedChar(bool Value) {
    if (GetDataType() == ftWideString) return;
    CheckInactive();
    FFixedChar = Value;
    SetDataType(Value ? ftFixedChar : ftString);
}

void TStringField::CheckTypeSize(Integer Value) {
    if (Value < 1 || Value > 8192) DatabaseError(db_msg::InvalidFieldSize);
}

namespace {

// The room a text value passes through on its way into or out of a record: the field's whole
// data size (a long path field has 16 KiB), kept between uses so that a value costs its own
// length and not the field's. Zeroed room is all zeros between uses (a value written into it
// clears what it wrote when it goes). A value handled while another holds the room (an event of
// the field that reads or sets another text) gets room of its own.
template <bool Zeroed>
class TTextRoom {
public:
    explicit TTextRoom(size_t Size) {
        if (!Busy) {
            Busy = true;
            FShared = true;
            if (Shared.size() < Size) Shared.resize(Size);
            FData = Shared.data();
        } else {
            FOwn.assign(Size, '\0');
            FData = FOwn.data();
        }
    }
    ~TTextRoom() {
        if (!FShared) return;
        if (Zeroed) std::memset(FData, 0, FUsed);
        Busy = false;
    }
    TTextRoom(const TTextRoom&) = delete;
    TTextRoom& operator=(const TTextRoom&) = delete;

    char* Data() { return FData; }
    // The first Bytes bytes were written: zeroed room clears them when it goes.
    void Used(size_t Bytes) { FUsed = std::max(FUsed, Bytes); }

private:
    static thread_local std::vector<char> Shared;
    static thread_local bool Busy;
    std::vector<char> FOwn;
    char* FData = nullptr;
    size_t FUsed = 0;
    bool FShared = false;
};

template <bool Zeroed>
thread_local std::vector<char> TTextRoom<Zeroed>::Shared;
template <bool Zeroed>
thread_local bool TTextRoom<Zeroed>::Busy = false;

}  // namespace

std::string TStringField::GetAsString() {
    const size_t size = static_cast<size_t>(GetDataSize()) + 1;
    TTextRoom<false> room(size);
    char* buffer = room.Data();
    // A dataset writes the text with its terminator; nothing written reads as an empty text.
    buffer[0] = 0;
    buffer[size - 1] = 0;
    if (!GetData(buffer)) return {};
    return std::string(buffer, strnlen(buffer, size));
}

void TStringField::SetAsString(const std::string& Value) {
    // A text of at most Size bytes has at most Size characters: only longer ones are counted.
    std::string cut;
    bool fits = Value.size() <= static_cast<size_t>(FSize) || Utf8Length(Value) <= FSize;
    if (!fits) cut = Utf8Copy(Value, 1, FSize);
    const std::string& text = fits ? Value : cut;
    // The text, then zeros to the end of the field's data.
    const size_t size = static_cast<size_t>(GetDataSize()) + 1;
    TTextRoom<true> room(size);
    char* buffer = room.Data();
    const size_t n = std::min<size_t>(text.size(), size - 2);
    std::memcpy(buffer, text.data(), n);
    room.Used(n);
    SetData(buffer);
}

Variant TStringField::GetAsVariant() {
    if (GetIsNull()) return Variant::Null();
    return Variant(GetAsString());
}

void TStringField::SetVarValue(const Variant& Value) {
    SetAsString(Value.AsString());
}

void TStringField::FormatText(std::string& Text, bool) {
    Text = GetAsString();
}

bool TStringField::GetAsBoolean() {
    std::string s = GetAsString();
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

void TStringField::SetAsBoolean(bool Value) {
    SetAsString(Value ? "T" : "F");
}

TDateTime TStringField::GetAsDateTime() {
    return StrToDateTime(GetAsString());
}

void TStringField::SetAsDateTime(TDateTime Value) {
    SetAsString(DateTimeToStr(Value));
}

Double TStringField::GetAsFloat() {
    return static_cast<Double>(StrToFloat(GetAsString()));
}

void TStringField::SetAsFloat(Double Value) {
    SetAsString(FloatToStr(Value));
}

Integer TStringField::GetAsInteger() {
    return StrToInt(GetAsString());
}

void TStringField::SetAsInteger(Integer Value) {
    SetAsString(IntToStr(Value));
}

Int64 TStringField::GetAsLargeInt() {
    return StrToInt64(GetAsString());
}

void TStringField::SetAsLargeInt(Int64 Value) {
    SetAsString(IntToStr(Value));
}

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) {
    SetDataType(ftWideString);
}

std::string TWideStringField::GetAsString() {
    std::string value;
    if (!GetData(&value)) return {};
    return value;
}

void TWideStringField::SetAsString(const std::string& Value) {
    SetData(&Value);
}

Variant TWideStringField::GetAsVariant() {
    std::string value;
    if (!GetData(&value)) return Variant::Null();
    return Variant(value);
}
