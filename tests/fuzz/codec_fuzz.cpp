// Arbitrary pager memories through the load side of the codec: the 242 bytes
// of a configuration file (image, then arrays 1 to 3; a short input is padded
// with 0xFF as an erased memory reads), checked or not, decoded, mended and
// encoded again. Two bytes past the 242 pick the editor's column and row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/array3.h"
#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/pagernum.h"
#include "codec/validate.h"
#include "console/scripted_console.h"
#include "editor/folders.h"
#include "link/cable.h"
#include "link/clock.h"
#include "link/link.h"
#include "model/layout.h"
#include "programme/system.h"

namespace {

class NullCable : public k55::Cable {
 public:
  void set(k55::Line, bool) override {}
  bool get(k55::Line) override { return false; }
};

void require(bool condition) {
  if (!condition) std::abort();
}

void load(k55::Images& img, const uint8_t* data, size_t size) {
  uint8_t bytes[k55::kConfigBytes];
  std::memset(bytes, 0xFF, sizeof bytes);
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  std::memcpy(img.databufin.data(), bytes, 128);
  std::memcpy(img.rarray1.data(), bytes + 128, 38);
  std::memcpy(img.rarray2.data(), bytes + 128 + 38, 38);
  std::memcpy(img.rarray3.data(), bytes + 128 + 2 * 38, 38);
}

// An image made by the encoder, read back, passes every check.
void require_clean(const k55::Images& written) {
  k55::Images back{};
  back.databufin = written.databufout;
  back.rarray3 = written.warray3;
  require(k55::checksum126(back.databufin) == back.databufin[127]);
  require(k55::chk5001rarray3(back) == 0);
  require(k55::chkdata(back) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t control = size > k55::kConfigBytes ? data[k55::kConfigBytes] : 0;
  // The programme always checks before decoding; unchecked data are decoded
  // too, to show that nothing in the decoder depends on the checks.
  const bool checked = (control & 0x80) == 0;

  k55::ScriptedConsole con;
  NullCable cable;
  k55::VirtualClock clock;
  k55::System sys(con, k55::Link{cable, clock});
  load(sys.img, data, size);
  k55::checksum126(sys.img.databufin);
  k55::chk5001rarray3(sys.img);
  if (checked) {
    k55::chkdata(sys.img);
    require(k55::chkdata(sys.img) == 1);
  }
  k55::initram(sys.rec);
  k55::conv_databufin(sys.rec, sys.img);

  k55::deflt5001warray3(sys.img);
  if (k55::conv_databufout(sys.rec, sys.img) == 9 && checked) require_clean(sys.img);

  // Unchecked data may hold values that only page 1 can show safely.
  const uint8_t row = size > k55::kConfigBytes + 1 ? data[k55::kConfigBytes + 1] : 0;
  sys.ed.submode = control & 0x0F;
  const k55::Mode rows = checked ? k55::next(k55::kLastMode) : k55::kFirstPage2Mode;
  sys.ed.mode = static_cast<k55::Mode>(row % static_cast<int>(rows));
  k55::chk_pboxlength(sys);
  k55::correct_pboxlength(sys);
  require(k55::chk_pboxlength(sys) == 1);
  k55::deflt5001warray3(sys.img);
  if (k55::conv_databufout(sys.rec, sys.img) == 9 && checked) require_clean(sys.img);
  return 0;
}
