/*
 * Runs the pager transfers as fixed sequences over one Link. Each announces its size to the
 * observer, calls reset_5001, moves the EEPROM page if it has one and then the arrays, and flushes
 * the cable before it returns normally. Writes send from Images and the read-back fills its read
 * side, which the closing verdict and nothing_answered then examine.
 */
#include "transfer/transfer.h"

#include "link/at24c01.h"
#include "link/pcf5001.h"
#include "link/verified.h"
#include "model/layout.h"

namespace k55 {

namespace {

void begin(CommandObserver* observer, int bytes, int cells) {
  if (observer) observer->transfer_begin(bytes, cells);
}

// A transfer ends with every line on the cable, a queueing cable's too, so
// that the pager is at rest however the programme goes on after it.
void settle(Link& link) {
  link.cable.flush();
}

void read_all_arrays(Link& link, Images& img) {
  for (uint16_t n = 1; n <= 3; ++n) rd_array(link, img, n);
}

void write_all_arrays(Link& link, const Images& img) {
  for (uint16_t n = 1; n <= 3; ++n) wr_array(link, img, n);
}

}  // namespace

void read_pager(Link& link, Images& img, CommandObserver* observer) {
  begin(observer, kImageBytes, 3 * kArrayBytes);
  reset_5001(link);
  ini_pin(link);
  rd_page(link, img.databufin, 0);
  read_all_arrays(link, img);
  release_pin(link);
  settle(link);
  if (observer) observer->pager_read(img);
}

bool write_and_verify(Link& link, Images& img, CommandObserver* observer) {
  // Doubled because the data goes out once and comes back once: 128 bytes and three arrays of 38
  // cells make 256 bytes and 228 cells.
  begin(observer, 2 * kImageBytes, 2 * 3 * kArrayBytes);
  reset_5001(link);
  ini_pin(link);
  wr_page(link, img.databufout, 0);
  // A stop inside wr_page passes on as it was thrown; from here on the exception is built anew
  // from its text.
  try {
    write_all_arrays(link, img);
    if (observer) observer->verifying();
    rd_page(link, img.databufin, 0);
    read_all_arrays(link, img);
  } catch (const TransferStopped& stopped) {
    throw TransferStopped(stopped.what());  // the EEPROM is written
  }
  if (observer) observer->write_verified(img);
  release_pin(link);
  settle(link);
  return everything_verified(img);
}

void read_arrays(Link& link, Images& img, CommandObserver* observer) {
  begin(observer, 0, 3 * kArrayBytes);
  reset_5001(link);
  read_all_arrays(link, img);
  settle(link);
  if (observer) observer->arrays_read(img);
}

bool write_arrays_and_verify(Link& link, Images& img, CommandObserver* observer) {
  begin(observer, 0, 2 * 3 * kArrayBytes);
  reset_5001(link);
  write_all_arrays(link, img);
  // The try starts after the writes, so a stop during them keeps its own exception.
  try {
    if (observer) observer->verifying();
    read_all_arrays(link, img);
  } catch (const TransferStopped& stopped) {
    throw TransferStopped(stopped.what());  // the arrays are written
  }
  settle(link);
  if (observer) observer->write_verified(img);
  return arrays_verified(img);
}

// Judges the read side, so call it after a read; a silent EEPROM hides a silent decoder.
std::string nothing_answered(const Images& img) {
  if (every_byte_reads_ff(img.databufin)) return kEepromSilent;
  if (every_cell_reads_one(img)) return kDecoderSilent;
  return {};
}

}  // namespace k55
