// The editor's fields by name (`mode`, with `submode` for the address or
// folder on page 1), and the steps the cursor takes between them.
#pragma once

#include <cstdint>

namespace k55 {

enum class Mode : uint8_t {
  // Page 1: an address's fields, one row each (submode: address 0 to 3) ...
  Pn = 0,
  MsgType = 1,
  PnEnable = 2,
  DispTypeA = 3,
  DispTypeB = 4,
  DispTypeC = 5,
  DispTypeD = 6,
  // ... and a folder's (submode: folder 0 to 11).
  FolderTitle = 7,
  FolderLength = 8,
  FolderActive = 9,
  // Page 2, its left column from the top ...
  HelloMsg = 10,
  MsgToneA = 11,
  MsgToneC = 12,
  PowTone = 13,
  LcdHoldTime = 14,
  AlertTime = 15,
  SyncDelay = 16,
  NumChar = 17,
  Gbcns = 18,
  RemindAlt = 19,
  UrgCallType = 20,
  DateFormat = 21,
  PubCallNo = 22,
  PboxMode = 23,
  // ... and its right column, which has no field beside HelloMsg,
  // LcdHoldTime and PboxMode.
  MsgToneB = 24,
  MsgToneD = 25,
  LowCellTone = 26,
  MsgDispTime = 27,
  LowCellDelay = 28,
  LcdContBase = 29,
  BaudRate = 30,
  ChiDecode = 31,
  RepeatCall = 32,
  MenuModf = 33,
  ChannelFreq = 34,
};

inline constexpr Mode kFirstMode = Mode::Pn;
inline constexpr Mode kFirstPage2Mode = Mode::HelloMsg;
inline constexpr Mode kLastMode = Mode::ChannelFreq;

// The field after and before, in the order above.
constexpr Mode next(Mode m) {
  return static_cast<Mode>(static_cast<uint8_t>(m) + 1);
}
constexpr Mode previous(Mode m) {
  return static_cast<Mode>(static_cast<uint8_t>(m) - 1);
}

// Page 1 or 2.
constexpr int page_of(Mode m) {
  return m < kFirstPage2Mode ? 1 : 2;
}
constexpr bool is_address_mode(Mode m) {
  return m <= Mode::DispTypeD;
}
constexpr bool is_folder_mode(Mode m) {
  return m >= Mode::FolderTitle && m <= Mode::FolderActive;
}

// Where the field stands among those of its kind: an address's 0 to 6, a
// folder's 0 to 2, page 2's 0 to 24.
constexpr int index_of(Mode m) {
  const Mode first = is_address_mode(m)  ? Mode::Pn
                     : is_folder_mode(m) ? Mode::FolderTitle
                                         : kFirstPage2Mode;
  return static_cast<int>(m) - static_cast<int>(first);
}

constexpr bool in_right_column(Mode m) {
  return m >= Mode::MsgToneB;
}

// Page 2's field on the same row of the other column; the field itself
// where there is none.
constexpr Mode across(Mode m) {
  const int n = static_cast<int>(m);
  const int tones = static_cast<int>(Mode::MsgToneB) - static_cast<int>(Mode::MsgToneA);
  const int choices = static_cast<int>(Mode::MsgDispTime) - static_cast<int>(Mode::AlertTime);
  if (m >= Mode::MsgToneA && m <= Mode::PowTone) return static_cast<Mode>(n + tones);
  if (m >= Mode::AlertTime && m <= Mode::PubCallNo) return static_cast<Mode>(n + choices);
  if (m >= Mode::MsgToneB && m <= Mode::LowCellTone) return static_cast<Mode>(n - tones);
  if (m >= Mode::MsgDispTime) return static_cast<Mode>(n - choices);
  return m;
}

}  // namespace k55
