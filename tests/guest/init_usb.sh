#!/bin/busybox sh
# The guest's first process on the USB: loads the kernel's USB core and its
# EHCI driver, on whose bus QEMU passes the host's FT232H through (the host's
# board being ftdi-standin's model), then runs each scenario on the board
# with a pager of its own that the host's stand-in puts on the cable (a line
# on the second serial port asks for it). Every line for the host starts
# with "@@ NAME".
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
export HOME=/tmp K55EEDI_PORT=ftdi PATH=/bin
for m in usb-common usbcore ehci-hcd ehci-pci; do insmod /mod/$m.ko || echo "@@ boot insmod $m failed"; done
# Until the guest's USB core has enumerated the board.
interface=/sys/bus/usb/devices/1-1:1.0
until [ -e $interface ]; do sleep 0.1; done
echo "@@ boot product $(cat /sys/bus/usb/devices/1-1/product) serial $(cat /sys/bus/usb/devices/1-1/serial)"

cp /cfg/* /tmp && cd /tmp
stty -F /dev/ttyS1 raw -echo
exec 3<>/dev/ttyS1
ctl() {
  echo "$1" >&3
  read -r reply <&3
  [ "$reply" = ok ] || echo "@@ control $1: $reply"
}
# The driver that holds the board's interface: usbfs while a programme has
# claimed it, none once it let it go.
active() {
  if [ -e $interface/driver ]; then basename "$(readlink $interface/driver)"; else echo none; fi
}
claimed() {
  until [ -e $interface/driver ]; do sleep 0.1; done
}

# scenario NAME FAULTS COMMAND...: NAME's pager on the cable, the command,
# then what it said and left.
scenario() {
  name=$1 faults=$2
  shift 2
  ctl "pager $name $faults"
  "$@" >/tmp/said 2>&1
  rc=$?
  ctl end
  sed "s/^/@@ $name | /" /tmp/said
  echo "@@ $name rc $rc"
  echo "@@ $name active $(active)"
}

for fault in - nopower noeeprom no5001; do
  scenario "probe-$fault" "$fault" k55tool probe
done
scenario read - k55tool read read.cfg
scenario write - k55tool write changed.cfg
# A second programme while the first writes; SIGTERM in the middle of a write.
second_programme() {
  k55tool write changed.cfg >/dev/null 2>&1 &
  claimed
  k55tool read second.cfg
  echo "second rc $?"
  wait
}
sigterm_mid_write() {
  k55tool write changed.cfg &
  claimed
  sleep 1
  kill -TERM $!
  wait $!
  echo "rc after SIGTERM $?"
}
scenario second - second_programme
scenario sigterm - sigterm_mid_write
# Pulled out in the middle of a write, after as many line changes as
# through the stand-in alone; last, since the board is gone after it.
ctl "unplug $(sed -n 's/.*k55unplug=\([0-9]*\).*/\1/p' /proc/cmdline)"
scenario unplug - k55tool write changed.cfg
echo "@@ done"
poweroff -f
