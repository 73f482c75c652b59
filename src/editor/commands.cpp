#include "editor/commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "codec/array3.h"
#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/pagernum.h"
#include "codec/validate.h"
#include "console/drawing.h"
#include "console/keys.h"
#include "editor/fieldedit.h"
#include "editor/fieldmap.h"
#include "editor/folders.h"
#include "editor/pages.h"
#include "files/backup.h"
#include "files/configfile.h"
#include "link/lines.h"
#include "link/pcf5001.h"
#include "programme/system.h"
#include "transfer/stop_signals.h"
#include "transfer/transfer.h"

namespace k55 {

namespace {

// The file name is typed from here on the message line, one position a character.
constexpr int kNameCol = 36;
constexpr int kNameRow = 24;
constexpr uint8_t kNameLast = 41;

void end_command(System& sys) {
  dispcommsg(sys, Msg::Bar);
  sys.ed.work = Work::Navigation;
}

// Prints a result word right behind the progress text.
void result(System& sys, const char* word) {
  sys.screen().write(word);
}

// Shows the progress text before a transfer that keeps the screen still.
void progress(System& sys, Msg commsg) {
  dispcommsg(sys, commsg);
  sys.con.present();
}

void keep_read_side(Images& img) {
  mov128(img.tempdatabufin, img.databufin);
  mov38(img.tarray1, img.rarray1);
  mov38(img.tarray2, img.rarray2);
  mov38(img.tarray3, img.rarray3);
}

void restore_read_side(Images& img) {
  mov128(img.databufin, img.tempdatabufin);
  mov38(img.rarray1, img.tarray1);
  mov38(img.rarray2, img.tarray2);
  mov38(img.rarray3, img.tarray3);
}

void start_filename(System& sys, Msg prompt) {
  dispcommsg(sys, prompt);
  std::memset(sys.ed.filename, 0, sizeof sys.ed.filename);
  std::memset(sys.ed.typedname, 0, sizeof sys.ed.typedname);
  sys.ed.filedigit = 0;
}

// The name the file operations get: its folder part as typed, its last part
// in the capitals the screen shows.
std::string file_name(const EditorState& ed) {
  const std::string shown(ed.filename, strnlen(ed.filename, sizeof ed.filename));
  const size_t slash = shown.rfind('/');
  if (slash == std::string::npos) return shown;
  return std::string(ed.typedname, slash + 1) + shown.substr(slash + 1);
}

void command_begin(System& sys) {
  if (sys.observer) sys.observer->command_begin();
}

// A record the encoder refused: page 1 with the cursor field on the pager
// number at fault, and the code's message until the next key.
void refuse(System& sys, uint8_t code) {
  EditorState& ed = sys.ed;
  ed.mode = Mode::Pn;
  dispmenu(sys);
  dispconfig(sys);
  ed.mode = Mode::Pn;
  ed.digit = 0;
  const Refused r = refused(code);
  ed.submode = static_cast<uint8_t>(r.address);
  switch (r.why) {
    case Refusal::AddrRange:
      dispcommsg(sys, Msg::AddrRange);
      break;
    case Refusal::SameAddr:
      dispcommsg(sys, Msg::SameAddr);
      break;
    case Refusal::Frames:
      dispcommsg(sys, Msg::Frames);
      break;
  }
  ed.commode = Step::Seen;
}

bool powered(System& sys) {
  if (power_detect(sys.link) == 1) return true;
  dispcommsg(sys, Msg::NoPower);
  sys.ed.commode = Step::PowerError;
  return false;
}

// Write to the pager, then read it back and compare; the read side is kept
// through the read-back.
void comwrite(System& sys) {
  Images& img = sys.img;
  if (!powered(sys)) return;
  progress(sys, Msg::Writing);
  const uint8_t code = encode_record(sys.rec, img);
  if (code != kEncoded) {
    refuse(sys, code);
    return;
  }
  VerifyingRelay relay(sys.observer, [&sys] {
    progress(sys, Msg::Verifying);
    keep_read_side(sys.img);
  });
  // A stop signal waits for the write's end, told on the screen.
  const HeldSignals held(sys.signals);
  const bool verified = write_and_verify(sys.link, img, &relay);
  color(sys.con, 2);
  result(sys, verified ? "ok!" : "fail!");
  restore_read_side(img);
  color(sys.con, 1);
  sys.ed.commode = Step::Seen;
}

void comread(System& sys) {
  if (!powered(sys)) return;
  keep_read_side(sys.img);
  progress(sys, Msg::Reading);
  const HeldSignals held(sys.signals);
  read_pager(sys.link, sys.img, sys.observer);
  comchkcs(sys);
}

// The answer to the checksum or data question.
void comanswer(System& sys) {
  const bool taken = sys.ed.keycode == key::Y;
  if (taken) {
    conv_databufin(sys.rec, sys.img);
  } else {
    restore_read_side(sys.img);
  }
  if (sys.observer) sys.observer->check_answered(taken);
  dispconfig(sys);
  end_command(sys);
}

void comsavestart(System& sys) {
  const uint8_t code = encode_record(sys.rec, sys.img);
  if (code != kEncoded) {
    refuse(sys, code);
    return;
  }
  start_filename(sys, Msg::SavePrompt);
  sys.ed.commode = Step::SaveName;
}

// One key of the file name; true when it was the Enter that ends the name.
bool filename_key(System& sys) {
  color(sys.con, 3);
  inputfilename(sys);
  color(sys.con, 1);
  return sys.ed.keycode == key::Enter;
}

void comsavename(System& sys) {
  if (!filename_key(sys)) return;
  if (fileexist(file_name(sys.ed).c_str()) == 1) {
    dispcommsg(sys, Msg::Overwrite);
    sys.ed.commode = Step::OverwriteAnswer;
  } else {
    comsave(sys);
  }
}

void comloadstart(System& sys) {
  keep_read_side(sys.img);
  start_filename(sys, Msg::LoadPrompt);
  sys.ed.commode = Step::LoadName;
}

void comloadname(System& sys) {
  if (!filename_key(sys)) return;
  progress(sys, Msg::Loading);
  color(sys.con, 2);
  const std::string typed = file_name(sys.ed);
  std::string name = load_name(typed);
  // A recovery file loads by its name alone from the state folder, where the
  // programme kept it, unless the current folder has a file of that name.
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    if (const std::string kept = unsaved_file(typed); !kept.empty()) name = kept;
  }
  errno = 0;
  if (loadconfig(name.c_str(), sys.img) == 1) {
    const char* fault = comchkcs(sys);
    if (sys.observer && fault != nullptr) sys.observer->file_checked(name, fault);
    if (sys.observer && fault == nullptr) sys.observer->file_loaded(name, "");
  } else {
    const std::string why = load_failure(name, errno);
    if (sys.observer) sys.observer->file_loaded(name, why);
    result(sys, "load file error!");
    sys.ed.commode = Step::Seen;
  }
  color(sys.con, 1);
}

// The answer to the autocorrection question: Y mends the folders and the
// command goes on with the same key.
bool fixed_folders(System& sys) {
  if (sys.ed.keycode != key::Y) {
    end_command(sys);
    return false;
  }
  correct_pboxlength(sys);
  return true;
}

void comexit(System& sys) {
  sys.screen().clear();
  sys.ed.commode = Step::End;
}

// The edits on the screen go with the programme: the observer may keep them.
// Encoded on copies, as the programme ends with the state as it is.
void comnopower(System& sys) {
  if (sys.observer) {
    Record rec = sys.rec;
    Images img = sys.img;
    const uint8_t code = encode_record(rec, img);
    sys.observer->power_lost(img, code == kEncoded ? "" : refusal_text(refused(code).why));
  }
  comexit(sys);
}

}  // namespace

void setcom(System& sys) {
  EditorState& ed = sys.ed;
  bool yes = ed.keycode == key::Y;
  switch (ed.commode) {
    case Step::AskExit:
      dispcommsg(sys, Msg::Exit);
      ed.commode = Step::ExitAnswer;
      break;
    case Step::ExitAnswer:
      if (yes) {
        comexit(sys);
      } else {
        end_command(sys);
      }
      break;
    case Step::Read:
      command_begin(sys);
      comread(sys);
      break;
    case Step::Write:
      command_begin(sys);
      comwrite(sys);
      break;
    case Step::CheckAnswer:
      comanswer(sys);
      break;
    case Step::SaveStart:
      command_begin(sys);
      comsavestart(sys);
      break;
    case Step::SaveName:
      comsavename(sys);
      break;
    case Step::OverwriteAnswer:
      if (yes) {
        comsave(sys);
      } else {
        end_command(sys);
      }
      break;
    case Step::LoadStart:
      command_begin(sys);
      comloadstart(sys);
      break;
    case Step::LoadName:
      comloadname(sys);
      break;
    case Step::PowerError:
      comnopower(sys);
      break;
    case Step::AskFixWrite:
      command_begin(sys);
      dispcommsg(sys, Msg::FixWrite);
      ed.commode = Step::FixWriteAnswer;
      break;
    case Step::FixWriteAnswer:
      if (fixed_folders(sys)) comwrite(sys);
      break;
    case Step::AskFixSave:
      command_begin(sys);
      dispcommsg(sys, Msg::FixSave);
      ed.commode = Step::FixSaveAnswer;
      break;
    case Step::FixSaveAnswer:
      if (fixed_folders(sys)) comsavestart(sys);
      break;
    case Step::Seen:
    default:
      end_command(sys);
      break;
  }
  if (ed.work != Work::Command) locate(sys);
}

const char* comchkcs(System& sys) {
  Images& img = sys.img;
  if (checksum126(img.databufin) != img.databufin[127] || chk5001rarray3(img) != 0) {
    chkdata(img);
    dispcommsg(sys, Msg::Checksum);
    sys.ed.commode = Step::CheckAnswer;
    return "checksum error";
  }
  if (chkdata(img) == 0) {
    dispcommsg(sys, Msg::DataError);
    sys.ed.commode = Step::CheckAnswer;
    return "data error";
  }
  conv_databufin(sys.rec, img);
  dispconfig(sys);
  end_command(sys);
  return nullptr;
}

void comsave(System& sys) {
  Images& img = sys.img;
  progress(sys, Msg::Saving);
  encode_record(sys.rec, img);
  color(sys.con, 2);
  std::string problem;
  const std::string name = file_name(sys.ed);
  const bool saved = saveconfig(name.c_str(), img, &problem) == 1;
  if (sys.observer) sys.observer->file_saved(name, saved ? "" : problem);
  result(sys, saved ? "ok!" : "write file error!");
  sys.ed.commode = Step::Seen;
  color(sys.con, 1);
}

void inputfilename(System& sys) {
  EditorState& ed = sys.ed;
  uint8_t ch = ed.keycode & 0xFF;
  if (ed.keycode == key::Esc) {
    end_command(sys);
  } else if (ch >= 0x20 && ch <= 0x7E) {
    // The field ends at its 42nd character: a key typed past it is not
    // taken, so that a long name never writes over its own start.
    if (ed.filedigit > kNameLast) return;
    // A key handed in without its typed form counts as typed folded.
    const uint16_t typed = fold_case(ed.typedkey) == ed.keycode ? ed.typedkey : ed.keycode;
    ed.typedname[ed.filedigit] = static_cast<char>(typed & 0xFF);
    const bool last = ed.filedigit == kNameLast;
    inputdigit(sys, &ed.filename[ed.filedigit], &ed.filedigit, kNameLast);
    if (last) ed.filedigit = kNameLast + 1;  // the cursor rests just past the field
  } else if (ed.keycode == key::Left || ed.keycode == key::Backspace) {
    ror_smoddig(&ed.filedigit, kNameLast, 'L');
    sys.screen().move(kNameCol + ed.filedigit, kNameRow);
  } else if (ed.keycode == key::Right) {
    ror_smoddig(&ed.filedigit, kNameLast, 'R');
    sys.screen().move(kNameCol + ed.filedigit, kNameRow);
  }
}

}  // namespace k55
