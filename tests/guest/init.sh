#!/bin/busybox sh
# The guest's first process: for the GPIO boot (k55gpio=1 on the kernel's
# command line), a gpio-sim chip and the scenarios on it; else loads the
# kernel's parallel-port drivers (and the printer driver lp with k55lp=1), then
# runs each scenario on /dev/parport0 with a pager of its own that the host's
# stand-in puts on the cable (a line on the second serial port asks for it).
# Every line for the host starts with "@@ NAME".
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /etc
export HOME=/tmp PATH=/bin
cp /cfg/* /tmp && cd /tmp

# With k55gpio=1: the GPIO link on the kernel's gpiolib, on a gpio-sim chip
# made as the Raspberry Pi's header chip (its label, 54 lines) with no pager.
if grep -q k55gpio=1 /proc/cmdline; then
  for m in configfs gpio-sim; do insmod /mod/$m.ko || echo "@@ boot insmod $m failed"; done
  mount -t configfs none /sys/kernel/config
  sim=/sys/kernel/config/gpio-sim/k55
  mkdir $sim $sim/bank0 && echo 54 >$sim/bank0/num_lines && echo pinctrl-bcm2835 >$sim/bank0/label &&
    echo 1 >$sim/live || echo "@@ boot no gpio-sim chip"
  # The cable's pull resistors: up on the wires that rest high (reset, scl,
  # sda, data_enable, write_data and p09 in the default wiring), down on the rest.
  for line in 17 27 22 6 13 26; do
    echo pull-up >/sys/devices/platform/gpio-sim.0/gpiochip0/sim_gpio$line/pull ||
      echo "@@ boot no pull on line $line"
  done
  echo "@@ boot chips $(ls /dev/gpiochip*)"
  export K55EEDI_PORT=gpio:pinctrl-bcm2835
  run() {
    name=$1
    shift
    "$@" >/tmp/said 2>&1
    rc=$?
    sed "s/^/@@ $name | /" /tmp/said
    echo "@@ $name rc $rc"
  }
  run rules gpio-rules /dev/gpiochip0
  run probe k55tool probe
  run read k55tool read read.cfg
  echo "@@ done"
  poweroff -f
fi

export K55EEDI_PORT=/dev/parport0
for m in parport parport_pc ppdev; do insmod /mod/$m.ko || echo "@@ boot insmod $m failed"; done
grep -q k55lp=1 /proc/cmdline && { insmod /mod/lp.ko || echo "@@ boot insmod lp failed"; }
echo "@@ boot devices $(ls /proc/sys/dev/parport/parport0/devices | tr '\n' ' ')"

stty -F /dev/ttyS1 raw -echo
exec 3<>/dev/ttyS1
ctl() {
  echo "$1" >&3
  read -r reply <&3
  [ "$reply" = ok ] || echo "@@ control $1: $reply"
}

# scenario NAME FAULTS COMMAND...: the registers at 0 as the stand-in starts,
# NAME's pager on the cable, the command, then what it said and left.
scenario() {
  name=$1 faults=$2
  shift 2
  ppdev-rules --zero >/dev/null
  ctl "pager $name $faults"
  "$@" >/tmp/said 2>&1
  rc=$?
  ctl end
  sed "s/^/@@ $name | /" /tmp/said
  echo "@@ $name rc $rc"
  echo "@@ $name active $(cat /proc/sys/dev/parport/parport0/devices/active)"
}

scenario rules - ppdev-rules
for fault in - nopower noeeprom eeprom-readonly no5001 5001-readonly flip; do
  scenario "read-$fault" "$fault" k55tool read read.cfg
  scenario "write-$fault" "$fault" k55tool write changed.cfg
  scenario "probe-$fault" "$fault" k55tool probe
done
scenario batch - sh -c 'printf "\n\n\n" | k55tool batch box.cfg --count 3 --step 32'
# Until the port is claimed, however slow the machine.
claimed() {
  until [ "$(cat /proc/sys/dev/parport/parport0/devices/active)" != none ]; do sleep 0.1; done
}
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
# A programme other than ours holds the port: k55tool says it waits, and
# SIGTERM ends the wait.
held_by_another() {
  ppdev-rules --hold &
  holder=$!
  claimed
  k55tool read held.cfg &
  until grep -q waiting /tmp/held.err 2>/dev/null; do sleep 0.1; done
  kill -TERM $!
  wait $!
  echo "rc after SIGTERM $?"
  kill $holder
  wait $holder
}
held_by_another_logged() {
  held_by_another 2>/tmp/held.err
  cat /tmp/held.err
  rm /tmp/held.err
}
# With lp: a print job sent while a write holds the port waits for it; the
# write verifies, and the job runs onto the lines once the port is let go.
print_during_write() {
  k55tool write changed.cfg >/tmp/write.out 2>&1 &
  writer=$!
  claimed
  timeout 60 sh -c 'echo "a print job" >/dev/lp0' &
  printer=$!
  wait $writer
  echo "write rc $?"
  cat /tmp/write.out
  wait $printer
  echo "print rc $?"
}
scenario second - second_programme
scenario sigterm - sigterm_mid_write
scenario held - held_by_another_logged
grep -q k55lp=1 /proc/cmdline && scenario printjob - print_during_write
# Users other than root, with the port's node as Debian's udev rule makes it
# (root:lp 0660): op is in group lp, guest is not until the advice is followed.
printf 'root:x:0:0::/root:/bin/sh\nop:x:1000:1000::/tmp/op:/bin/sh\nguest:x:1001:1001::/tmp/guest:/bin/sh\n' >/etc/passwd
printf 'root:x:0:\nlp:x:7:op\nop:x:1000:\nguest:x:1001:\n' >/etc/group
chgrp lp /dev/parport0 && chmod 0660 /dev/parport0
mkdir -p /tmp/op /tmp/guest && chown 1000:1000 /tmp/op && chown 1001:1001 /tmp/guest
user_in_lp() {
  su -s /bin/sh op -c 'k55tool write changed.cfg'
}
user_outside_lp() {
  su -s /bin/sh guest -c 'k55tool read /tmp/guest/read.cfg'
  echo "outside rc $?"
  sed -i 's/^lp:x:7:op$/lp:x:7:op,guest/' /etc/group  # sudo adduser guest lp
  su -s /bin/sh guest -c 'k55tool read /tmp/guest/read.cfg'
  echo "joined rc $?"
}
scenario userlp - user_in_lp
scenario userother - user_outside_lp
echo "@@ done"
poweroff -f
