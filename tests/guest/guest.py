#!/usr/bin/env python3
"""The parallel-port link on the kernel's own drivers: Debian's kernel in
QEMU, with parport, parport_pc, ppdev (and lp, with --lp) loaded, runs
k55tool on /dev/parport0; the guest's parallel port passes each register
access through to ppdev-standin on the host, where the virtual pager is.
Every scenario runs once more through the stand-in alone, and both must give
the same outcome, memory and trace. The GPIO boot (--gpio) runs the GPIO
link on the kernel's gpiolib instead, on a gpio-sim chip built for the
guest's kernel.

With --usb the link is the FT232H on the kernel's USB stack: QEMU runs under
ftdi-standin and passes the host's board (the stand-in's model, reached
through libusb) through to the guest's EHCI bus, where the guest kernel's
USB core enumerates it and k55tool reaches it through usbfs, libusb and
libftdi1.

  guest.py prepare BUILD TOOL RULES GPIO-RULES   the kernel and gpio-sim (apt-get
                                                  download), and the initramfs
  guest.py run BUILD TOOL STANDIN [--lp]
  guest.py run BUILD TOOL GPIO-STANDIN --gpio     on a gpio-sim chip
  guest.py run BUILD TOOL FTDI-STANDIN --usb      on the USB

The guest runs on TCG; K55_GUEST_ACCEL=kvm asks for KVM where it works."""

import itertools
import os
import shutil
import subprocess
import sys
import time

MODULES = {"parport": "kernel/drivers/parport/parport.ko",
           "parport_pc": "kernel/drivers/parport/parport_pc.ko",
           "ppdev": "kernel/drivers/char/ppdev.ko",
           "lp": "kernel/drivers/char/lp.ko",
           "configfs": "kernel/fs/configfs/configfs.ko",
           "usb-common": "kernel/drivers/usb/common/usb-common.ko",
           "usbcore": "kernel/drivers/usb/core/usbcore.ko",
           "ehci-hcd": "kernel/drivers/usb/host/ehci-hcd.ko",
           "ehci-pci": "kernel/drivers/usb/host/ehci-pci.ko"}
FAULTS = ["-", "nopower", "noeeprom", "eeprom-readonly", "no5001", "5001-readonly", "flip"]
BOOT_TIMEOUT = 420  # seconds for the whole guest run (about 120 on an idle machine)
HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def sh(args, **kw):
    result = subprocess.run(args, capture_output=True, text=True, **kw)
    check(result.returncode == 0, "%s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout


def kernel(guest):
    """vmlinuz and the modules' folder of Debian's current amd64 kernel image,
    fetched once into the build tree and unpacked, not installed."""
    dest = os.path.join(guest, "kernel")
    done = os.path.join(dest, "unpacked-usb")  # with configfs for the GPIO boot, the USB modules for the USB one
    if not os.path.exists(done):
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(dest)
        depends = sh(["apt-cache", "depends", "linux-image-amd64"])
        package = next(l.split()[1] for l in depends.splitlines() if l.strip().startswith("Depends:"))
        sh(["apt-get", "download", package], cwd=dest)
        deb = next(f for f in os.listdir(dest) if f.endswith(".deb"))
        unpack = subprocess.run("dpkg-deb --fsys-tarfile '%s' | tar -x -C . --wildcards './boot/vmlinuz-*' "
                                "'./lib/modules/*/kernel/drivers/parport/*' './lib/modules/*/kernel/drivers/char/*' "
                                "'./lib/modules/*/kernel/fs/configfs/*' "
                                "'./lib/modules/*/kernel/drivers/usb/common/*' './lib/modules/*/kernel/drivers/usb/core/*' "
                                "'./lib/modules/*/kernel/drivers/usb/host/*'" % deb,
                                shell=True, cwd=dest, capture_output=True, text=True)
        check(unpack.returncode == 0, "unpacking %s: %s" % (deb, unpack.stderr))
        os.unlink(os.path.join(dest, deb))
        open(done, "w").close()
    vmlinuz = os.path.join(dest, "boot", next(f for f in os.listdir(os.path.join(dest, "boot")) if f.startswith("vmlinuz")))
    modules = os.path.join(dest, "lib", "modules")
    return vmlinuz, os.path.join(modules, os.listdir(modules)[0])


def gpio_sim(guest, release):
    """gpio-sim.ko for the guest's kernel RELEASE (6.1.0-59-amd64), which
    Debian builds without it: gpio-sim.c and the interrupt simulator it needs
    (irq_sim.c) from Debian's own linux-source of the same version, built out
    of tree against that kernel's headers. Fetched with apt-get download and
    built once into the build tree; nothing is installed. One change: the
    simulator's interrupt handler calls generic_handle_irq, since the kernel
    does not export irq_to_desc to modules."""
    dest = os.path.join(guest, "gpio-sim")
    module = os.path.join(dest, "gpio-sim.ko")
    if os.path.exists(module):
        return module
    shutil.rmtree(dest, ignore_errors=True)
    debs, tree, src = (os.path.join(dest, d) for d in ("debs", "tree", "src"))
    for d in (debs, tree, src):
        os.makedirs(d)
    abi, series = release.rsplit("-", 1)[0], ".".join(release.split(".")[:2])
    headers = "linux-headers-" + release
    version = next(l.split()[1] for l in sh(["apt-cache", "show", "--no-all-versions", headers]).splitlines()
                   if l.startswith("Version:"))
    sh(["apt-get", "download", headers, "linux-headers-%s-common=%s" % (abi, version),
        "linux-kbuild-%s=%s" % (series, version), "linux-source-%s=%s" % (series, version)], cwd=debs)
    for deb in sorted(os.listdir(debs)):
        if not deb.startswith("linux-source"):
            sh(["dpkg-deb", "-x", os.path.join(debs, deb), tree])
    wanted = ["drivers/gpio/gpio-sim.c", "drivers/gpio/gpiolib.h", "kernel/irq/irq_sim.c"]
    source = next(f for f in os.listdir(debs) if f.startswith("linux-source"))
    top = "linux-source-" + series
    unpack = subprocess.run("dpkg-deb --fsys-tarfile '%s' | tar -xO './usr/src/%s.tar.xz' | tar -xJ --strip-components=1 %s"
                            % (os.path.join(debs, source), top, " ".join("'%s/%s'" % (top, w) for w in wanted)),
                            shell=True, cwd=src, capture_output=True, text=True)
    check(unpack.returncode == 0, "unpacking %s: %s" % (source, unpack.stderr))
    build = os.path.join(dest, "build")
    os.makedirs(build)
    shutil.copy(os.path.join(src, "drivers/gpio/gpio-sim.c"), os.path.join(build, "gpio-sim-main.c"))
    shutil.copy(os.path.join(src, "drivers/gpio/gpiolib.h"), build)
    with open(os.path.join(src, "kernel/irq/irq_sim.c")) as f:
        irq_sim = f.read()
    check("handle_simple_irq(irq_to_desc(irqnum));" in irq_sim, "irq_sim.c no longer calls irq_to_desc")
    with open(os.path.join(build, "irq_sim.c"), "w") as f:
        f.write(irq_sim.replace("handle_simple_irq(irq_to_desc(irqnum));", "generic_handle_irq(irqnum);"))
    with open(os.path.join(build, "Kbuild"), "w") as f:
        f.write("obj-m := gpio-sim.o\ngpio-sim-y := gpio-sim-main.o irq_sim.o\n")
    # The headers' Makefile includes the common headers by their installed path.
    kdir = os.path.join(tree, "usr", "src", headers)
    with open(os.path.join(kdir, "Makefile")) as f:
        makefile = f.read()
    with open(os.path.join(kdir, "Makefile"), "w") as f:
        f.write(makefile.replace("include /usr/src/", "include %s/usr/src/" % tree))
    sh(["make", "-C", kdir, "M=" + build, "modules"])
    shutil.copy(os.path.join(build, "gpio-sim.ko"), module + ".new")
    os.rename(module + ".new", module)
    for d in (debs, tree, src):
        shutil.rmtree(d)
    return module


def libraries(binary):
    """The shared libraries a programme loads; none for a static one (busybox-static)."""
    ldd = subprocess.run(["ldd", binary], capture_output=True, text=True)
    return [w for line in ldd.stdout.splitlines() for w in line.split() if w.startswith("/")]


def memories(guest, tool):
    """The shipped pager's memory, and a configuration with a few settings changed."""
    work = os.path.join(guest, "memories")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, K55EEDI_PAGER=os.path.join(work, "pager.bin"), HOME=work)
    env.pop("K55EEDI_PORT", None)
    env.pop("K55EEDI_PAGER_FAULT", None)
    shipped, changed = os.path.join(work, "shipped.cfg"), os.path.join(work, "changed.cfg")
    sh([tool, "read", shipped], env=env)
    sh([tool, "set", shipped, changed, "baudrate=512", "pubbox[4].active=inactive"], env=env)
    return shipped, changed


def prepare(build, tool, rules, gpio_rules):
    guest = os.path.join(build, "guest")
    os.makedirs(guest, exist_ok=True)
    vmlinuz, modules = kernel(guest)
    shipped, changed = memories(guest, tool)
    root = os.path.join(guest, "root")
    shutil.rmtree(root, ignore_errors=True)
    for d in ("bin", "mod", "cfg", "proc", "sys", "dev", "tmp"):
        os.makedirs(os.path.join(root, d))
    for program in ("/bin/busybox", tool, rules, gpio_rules):
        shutil.copy(program, os.path.join(root, "bin"))
        for lib in libraries(program):
            os.makedirs(os.path.dirname(root + lib), exist_ok=True)
            shutil.copy(lib, root + lib)
    for name, path in MODULES.items():
        shutil.copy(os.path.join(modules, path), os.path.join(root, "mod", name + ".ko"))
    shutil.copy(gpio_sim(guest, os.path.basename(modules)), os.path.join(root, "mod", "gpio-sim.ko"))
    shutil.copy(changed, os.path.join(root, "cfg", "changed.cfg"))
    shutil.copy(shipped, os.path.join(root, "cfg", "box.cfg"))
    shutil.copy(os.path.join(HERE, "init.sh"), os.path.join(root, "init"))
    shutil.copy(os.path.join(HERE, "init_usb.sh"), os.path.join(root, "init-usb"))
    os.chmod(os.path.join(root, "init"), 0o755)
    os.chmod(os.path.join(root, "init-usb"), 0o755)
    files = subprocess.run("find . | cpio -o -H newc -R 0:0 --quiet | gzip -1 > ../initrd.gz", shell=True, cwd=root,
                           capture_output=True, text=True)
    check(files.returncode == 0, "the initramfs: %s" % files.stderr)
    with open(os.path.join(guest, "kernel.txt"), "w") as f:
        f.write(vmlinuz + "\n")


# The scenarios run alike in the guest and through the stand-in alone: name,
# faults, command (in the working folder, which holds changed.cfg and box.cfg).
def scenarios():
    yield "rules", "-", ["ppdev-rules"]
    for fault in FAULTS:
        yield "read-" + fault, fault, ["k55tool", "read", "read.cfg"]
        yield "write-" + fault, fault, ["k55tool", "write", "changed.cfg"]
        yield "probe-" + fault, fault, ["k55tool", "probe"]
    yield "batch", "-", ["sh", "-c", 'printf "\\n\\n\\n" | k55tool batch box.cfg --count 3 --step 32']


def told(lines):
    """What a run said, but for what differs between the links by nature:
    the link line, the backup's and the journal's names, the port's driver and the
    stand-in's own lines."""
    return [l for l in lines if not l.startswith(("link:", "backup ", "journal: ", "port driver:", "ppdev-standin:"))]


def alone(work, shipped, standin, tool, rules, lp):
    """Each scenario through the stand-in alone: {name: (status, said)}."""
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    for program in (tool, rules):
        os.symlink(program, os.path.join(bin_dir, os.path.basename(program)))
    got = {}
    for name, fault, command in scenarios():
        shutil.copy(shipped, os.path.join(work, name + ".bin"))
        env = dict(os.environ, PATH=bin_dir + ":/usr/bin:/bin", HOME=os.path.join(work, "home"),
                   K55EEDI_PAGER=os.path.join(work, name + ".bin"), K55EEDI_TRACE=os.path.join(work, name + ".vcd"))
        env.pop("K55EEDI_PAGER_FAULT", None)
        if fault != "-":
            env["K55EEDI_PAGER_FAULT"] = fault
        run = subprocess.run([standin] + (["--driver", "lp"] if lp else []) + ["--"] + command, cwd=work, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             timeout=120)
        got[name] = (run.returncode, told(run.stdout.splitlines()))
        got.setdefault("links", set()).update(l for l in run.stdout.splitlines() if l.startswith("link: "))
    return got


def start_guest(guest, work, shipped, standin, lp):
    with open(os.path.join(guest, "kernel.txt")) as f:
        vmlinuz = f.read().strip()
    for name, _, _ in scenarios():
        shutil.copy(shipped, os.path.join(work, name + ".bin"))
    for extra in ("second", "sigterm", "held", "printjob", "userlp", "userother"):
        shutil.copy(shipped, os.path.join(work, extra + ".bin"))
    shutil.copy(shipped, os.path.join(work, "boot.bin"))
    accel = "kvm" if os.environ.get("K55_GUEST_ACCEL") == "kvm" else "tcg"
    control = "control.sock"  # in the working folder: a socket's path may be short only
    command = [standin, "--control", control, "--",
               "qemu-system-x86_64", "-accel", accel, "-m", "256", "-nodefaults", "-display", "none", "-no-reboot",
               "-kernel", vmlinuz, "-initrd", os.path.join(guest, "initrd.gz"),
               "-append", "console=ttyS0 quiet loglevel=1 panic=-1" + (" k55lp=1" if lp else ""),
               "-serial", "stdio", "-chardev", "socket,id=control,path=" + control, "-serial", "chardev:control",
               "-chardev", "parallel,id=port,path=/dev/parport0", "-device", "isa-parallel,chardev=port"]
    env = dict(os.environ, K55EEDI_PAGER=os.path.join(work, "boot.bin"))
    env.pop("K55EEDI_PAGER_FAULT", None)
    env.pop("K55EEDI_TRACE", None)
    out = open(os.path.join(work, "console.txt"), "w")
    return subprocess.Popen(command, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)


def guest_lines(work):
    """The guest's lines for the host, by scenario: {name: [text, ...]}."""
    by = {}
    with open(os.path.join(work, "console.txt"), errors="replace") as f:
        for line in f.read().splitlines():
            at = line.find("@@ ")
            if at < 0:
                continue
            words = line[at + 3 :].split(" ", 1)
            by.setdefault(words[0], []).append(words[1] if len(words) > 1 else "")
    return by


def outcome(lines):
    said = [l[2:] for l in lines if l.startswith("| ")]
    rc = next(int(l.split()[1]) for l in lines if l.startswith("rc "))
    active = next(l.split(" ", 1)[1] for l in lines if l.startswith("active "))
    return rc, said, active


def report(work, name):
    with open(os.path.join(work, name + ".report")) as f:
        return f.read().splitlines()


def vcd_changes(path):
    with open(path) as f:
        return [l for l in f.read().split("\n") if l and not l.startswith("#")]


def run(build, tool, standin, lp):
    guest = os.path.join(build, "guest")
    rules = os.path.join(build, "ppdev-rules")
    shipped = os.path.join(guest, "memories", "shipped.cfg")
    changed = os.path.join(guest, "memories", "changed.cfg")
    top = os.path.join(guest, "run-lp" if lp else "run")
    shutil.rmtree(top, ignore_errors=True)
    inside, outside = os.path.join(top, "guest"), os.path.join(top, "alone")
    os.makedirs(inside)
    os.makedirs(outside)
    shutil.copy(changed, outside)
    shutil.copy(shipped, os.path.join(outside, "box.cfg"))
    started = time.monotonic()
    vm = start_guest(guest, inside, shipped, standin, lp)
    try:
        expected = alone(outside, shipped, standin, tool, rules, lp)
        vm.wait(timeout=BOOT_TIMEOUT)
    finally:
        if vm.poll() is None:
            vm.kill()
            vm.wait()
    seconds = time.monotonic() - started
    by = guest_lines(inside)
    with open(os.path.join(inside, "console.txt"), errors="replace") as f:
        console = f.read()
    check("done" in by, "the guest did not finish its scenarios; its console ends:\n%s" % console[-3000:])
    check(not any(k == "control" for k in by), "the stand-in did not take a request: %s" % by.get("control"))
    boot = " ".join(by["boot"])
    check(("lp" in boot) == lp, "the drivers registered with the port: %s" % boot)
    problems = []
    # With lp registered the port is claimed shared, and the link line says so.
    link = "link: /dev/parport0" + (" shared with lp: a print job runs after the release" if lp else "")
    links = {l[2:] for lines in by.values() for l in lines if l.startswith("| link: ")}
    if links != {link} or expected["links"] != {link}:
        problems.append("link lines %s in the guest, %s through the stand-in alone" % (links, expected["links"]))
    driver = [l for l in by.get("probe--", []) if l.startswith("| port driver: ")]
    if len(driver) != 1 or ("also registered: lp" in driver[0]) != lp:
        problems.append("probe: the port's driver state told as %r" % driver)
    for name, fault, _ in scenarios():
        rc, said, active = outcome(by.get(name, []) + ["rc -1", "active ?"])
        said = told(said)
        if (rc, said) != expected[name]:
            problems.append("%s: %r in the guest, %r through the stand-in alone" % (name, (rc, said), expected[name]))
        with open(os.path.join(inside, name + ".bin"), "rb") as a, open(os.path.join(outside, name + ".bin"), "rb") as b:
            if a.read() != b.read():
                problems.append("%s: the pager's memory differs" % name)
        if name != "rules" and vcd_changes(os.path.join(inside, name + ".vcd")) != vcd_changes(os.path.join(outside, name + ".vcd")):
            problems.append("%s: the traces differ" % name)
        rest, violations = report(inside, name)[:2]
        if name != "rules" and (rest != "lines at rest" or violations != "0 timing violations"):
            problems.append("%s: the host saw %s, %s" % (name, rest, violations))
        if active != "none":
            problems.append("%s: the port was left claimed by %s" % (name, active))
    # The second programme is refused; the written one ends as SIGTERM has it
    # end, with the port let go and its lines at rest either way.
    for name, wants in (("second", "second rc 1"), ("sigterm", "rc after SIGTERM")):
        lines = by.get(name, [])
        rest, violations = report(inside, name)[:2]
        if not any(l.startswith("| ") and wants in l for l in lines):
            problems.append("%s: %r" % (name, lines))
        if (rest, violations) != ("lines at rest", "0 timing violations") or "active none" not in lines:
            problems.append("%s: the host saw %s, %s; the guest said %r" % (name, rest, violations, lines))
    # Another programme holds the port: k55tool tells it waits, and SIGTERM
    # ends the wait with the port untouched, the holder's claim let go at its end.
    held = by.get("held", [])
    for wants in ("| k55tool: waiting for /dev/parport0: another programme has it; Ctrl+C to give up",
                  "| k55tool: /dev/parport0: gave up waiting for the port; nothing was written to it",
                  "| rc after SIGTERM 143", "active none"):
        if wants not in held:
            problems.append("held: no %r in %r" % (wants, held))
    # A user in group lp programs the pager; one outside it is refused with
    # advice that, followed, lets the read through.
    for name, wants in (("userlp", ["| Verifying..................ok!", "rc 0"]),
                        ("userother", ["| k55tool: /dev/parport0: no permission (join group lp: sudo adduser $USER lp, "
                                       "then log in again)", "| outside rc 2", "| Read from pager..................ok!",
                                       "| joined rc 0"])):
        lines = by.get(name, [])
        for want in wants:
            if want not in lines:
                problems.append("%s: no %r in %r" % (name, want, lines))
    # lp's job waits behind the write, which verifies; at the release the job
    # runs and leaves the lines where its last byte put them.
    if lp:
        job = by.get("printjob", [])
        rest = report(inside, "printjob")[0]
        for wants in ("| write rc 0", "| Verifying..................ok!", "| print rc 0", "active none"):
            if wants not in job:
                problems.append("printjob: no %r in %r" % (wants, job))
        if not rest.startswith("lines not at rest"):
            problems.append("printjob: the print job left the host %s" % rest)
    before = [l for l in console.splitlines() if "timing violations" in l]
    print("guest run%s: %.0f s; %s" % (" with lp" if lp else "", seconds, "; ".join(before) or "no timing violations before the first pager"))
    check(not problems, "\n".join(problems))


def run_gpio(build, tool, standin):
    """The GPIO boot: gpio-rules, k55tool probe and read on a gpio-sim chip in
    the guest, and the same through the GPIO stand-in with no pager on the
    cable, must give the same answers (gpio-rules on a chip that, like
    gpio-sim, leaves a freed line as it is)."""
    guest = os.path.join(build, "guest")
    top = os.path.join(guest, "run-gpio")
    shutil.rmtree(top, ignore_errors=True)
    inside, outside = os.path.join(top, "guest"), os.path.join(top, "alone")
    os.makedirs(inside)
    os.makedirs(outside)
    with open(os.path.join(guest, "kernel.txt")) as f:
        vmlinuz = f.read().strip()
    accel = "kvm" if os.environ.get("K55_GUEST_ACCEL") == "kvm" else "tcg"
    started = time.monotonic()
    with open(os.path.join(inside, "console.txt"), "w") as out:
        vm = subprocess.Popen(["qemu-system-x86_64", "-accel", accel, "-m", "256", "-nodefaults", "-display", "none",
                               "-no-reboot", "-kernel", vmlinuz, "-initrd", os.path.join(guest, "initrd.gz"),
                               "-append", "console=ttyS0 quiet loglevel=1 panic=-1 k55gpio=1", "-serial", "stdio"],
                              cwd=inside, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
    expected = {}
    rules = os.path.join(build, "gpio-rules")
    for name, opts, command in (("rules", ["--chip", "other-chip"], [rules, "/dev/gpiochip0"]),
                                ("probe", [], [tool, "probe"]), ("read", [], [tool, "read", "read.cfg"])):
        env = dict(os.environ, HOME=outside, K55EEDI_PAGER=os.path.join(outside, "pager.bin"))
        for v in ("K55EEDI_PAGER_FAULT", "K55EEDI_TRACE", "K55EEDI_GPIO"):
            env.pop(v, None)
        alone = subprocess.run([standin, "--no-pager"] + opts + ["--"] + command, cwd=outside, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, timeout=120)
        expected[name] = [alone.returncode, [l for l in alone.stdout.splitlines() if not l.startswith("gpio-standin:")]]
    try:
        vm.wait(timeout=BOOT_TIMEOUT)
    finally:
        if vm.poll() is None:
            vm.kill()
            vm.wait()
    by = guest_lines(inside)
    with open(os.path.join(inside, "console.txt"), errors="replace") as f:
        console = f.read()
    check("done" in by, "the guest did not finish its scenarios; its console ends:\n%s" % console[-3000:])
    problems = ["boot: %s" % l for l in by["boot"] if not l.startswith("chips ")]
    for name, (rc, said) in expected.items():
        lines = by.get(name, [])
        got = [next((int(l.split()[1]) for l in lines if l.startswith("rc ")), -1),
               [l[2:] for l in lines if l.startswith("| ")]]
        if got[0] != rc:
            problems.append("%s: status %d on gpio-sim, %d through the stand-in" % (name, got[0], rc))
        for a, b in itertools.zip_longest(got[1], said):
            if a != b:
                problems.append("%s: %r on gpio-sim, %r through the stand-in" % (name, a, b))
    print("guest run on gpio-sim: %.0f s; %s" % (time.monotonic() - started, " ".join(by["boot"])))
    check(not problems, "\n".join(problems))


# The USB scenarios: name, faults, command, as init_usb.sh runs them (the
# second programme and SIGTERM are looked at on their own).
UNPLUG_AFTER = 3000  # line changes into a write of about 7000
USB_TIMEOUT = 720  # seconds for the whole guest run (about 200 to 270 on an idle machine)
USB_DEVICE = "/dev/bus/usb/001/002"


def usb_scenarios():
    for fault in ("-", "nopower", "noeeprom", "no5001"):
        yield "probe-" + fault, fault, ["k55tool", "probe"], []
    yield "read", "-", ["k55tool", "read", "read.cfg"], []
    yield "write", "-", ["k55tool", "write", "changed.cfg"], []
    yield "unplug", "-", ["k55tool", "write", "changed.cfg"], ["--unplug-after", str(UNPLUG_AFTER)]


def usb_told(lines):
    """What a run said but for the backup's name and the stand-in's own lines."""
    return [l for l in lines if not l.startswith(("backup ", "ftdi-standin:"))]


def usb_alone(work, shipped, standin, tool):
    """Each USB scenario through the stand-in alone: {name: (status, said)}."""
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    os.symlink(tool, os.path.join(bin_dir, os.path.basename(tool)))
    got = {}
    for name, fault, command, options in usb_scenarios():
        shutil.copy(shipped, os.path.join(work, name + ".bin"))
        env = dict(os.environ, PATH=bin_dir + ":/usr/bin:/bin", HOME=os.path.join(work, "home"),
                   K55EEDI_PAGER=os.path.join(work, name + ".bin"), K55EEDI_TRACE=os.path.join(work, name + ".vcd"))
        env.pop("K55EEDI_PAGER_FAULT", None)
        if fault != "-":
            env["K55EEDI_PAGER_FAULT"] = fault
        run = subprocess.run([standin] + options + ["--"] + command, cwd=work, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        got[name] = (run.returncode, usb_told(run.stdout.splitlines()))
    return got


def start_usb_guest(guest, work, shipped, standin):
    with open(os.path.join(guest, "kernel.txt")) as f:
        vmlinuz = f.read().strip()
    for name, _, _, _ in usb_scenarios():
        shutil.copy(shipped, os.path.join(work, name + ".bin"))
    for extra in ("second", "sigterm", "boot"):
        shutil.copy(shipped, os.path.join(work, extra + ".bin"))
    accel = "kvm" if os.environ.get("K55_GUEST_ACCEL") == "kvm" else "tcg"
    control = "control.sock"
    command = [standin, "--control", control, "--",
               "qemu-system-x86_64", "-accel", accel, "-m", "256", "-nodefaults", "-display", "none", "-no-reboot",
               "-kernel", vmlinuz, "-initrd", os.path.join(guest, "initrd.gz"),
               "-append", "console=ttyS0 quiet loglevel=1 panic=-1 rdinit=/init-usb k55unplug=%d" % UNPLUG_AFTER,
               "-serial", "stdio", "-chardev", "socket,id=control,path=" + control, "-serial", "chardev:control",
               "-device", "usb-ehci,id=ehci",
               "-device", "usb-host,bus=ehci.0,vendorid=0x0403,productid=0x6014"]
    env = dict(os.environ, K55EEDI_PAGER=os.path.join(work, "boot.bin"))
    for name in ("K55EEDI_PAGER_FAULT", "K55EEDI_TRACE", "K55EEDI_FTDI"):
        env.pop(name, None)
    # QEMU's own words go apart: once the board is gone it tells of it while
    # the guest still writes its last lines.
    out = open(os.path.join(work, "console.txt"), "w")
    err = open(os.path.join(work, "qemu.txt"), "w")
    return subprocess.Popen(command, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)


def run_usb(build, tool, standin):
    guest = os.path.join(build, "guest")
    shipped = os.path.join(guest, "memories", "shipped.cfg")
    changed = os.path.join(guest, "memories", "changed.cfg")
    top = os.path.join(guest, "run-usb")
    shutil.rmtree(top, ignore_errors=True)
    inside, outside = os.path.join(top, "guest"), os.path.join(top, "alone")
    os.makedirs(inside)
    os.makedirs(outside)
    shutil.copy(changed, outside)
    started = time.monotonic()
    vm = start_usb_guest(guest, inside, shipped, standin)
    try:
        expected = usb_alone(outside, shipped, standin, tool)
        vm.wait(timeout=USB_TIMEOUT)
    finally:
        if vm.poll() is None:
            vm.kill()
            vm.wait()
    seconds = time.monotonic() - started
    by = guest_lines(inside)
    with open(os.path.join(inside, "console.txt"), errors="replace") as f:
        console = f.read()
    check("done" in by, "the guest did not finish its scenarios; its console ends:\n%s" % console[-3000:])
    check(not any(k == "control" for k in by), "the stand-in did not take a request: %s" % by.get("control"))
    problems = []
    boot = " ".join(by["boot"])
    if "product Single RS232-HS serial K55FT001" not in boot:
        problems.append("the guest's USB core enumerated %r" % boot)
    for name, _, _, _ in usb_scenarios():
        rc, said, active = outcome(by.get(name, []) + ["rc -1", "active ?"])
        said = usb_told(said)
        if (rc, said) != expected[name]:
            problems.append("%s: %r in the guest, %r through the stand-in alone" % (name, (rc, said), expected[name]))
        with open(os.path.join(inside, name + ".bin"), "rb") as a, open(os.path.join(outside, name + ".bin"), "rb") as b:
            if a.read() != b.read():
                problems.append("%s: the pager's memory differs" % name)
        if vcd_changes(os.path.join(inside, name + ".vcd")) != vcd_changes(os.path.join(outside, name + ".vcd")):
            problems.append("%s: the traces differ" % name)
        # A board pulled out lets go of every line at once, to the cable's
        # pulls, in the middle of a transaction: the pager may see that as
        # a fault of timing, as it does through the stand-in alone.
        rest, violations = report(inside, name)[:2]
        if rest != "lines at rest" or (violations != "0 timing violations" and name != "unplug"):
            problems.append("%s: the host saw %s, %s" % (name, rest, violations))
        if active != "none":
            problems.append("%s: the board was left claimed by %s" % (name, active))
    for name, wants in (("second", "second rc 1"), ("sigterm", "rc after SIGTERM 143")):
        lines = by.get(name, [])
        rest, violations = report(inside, name)[:2]
        if not any(l.startswith("| ") and wants in l for l in lines):
            problems.append("%s: %r" % (name, lines))
        if (rest, violations) != ("lines at rest", "0 timing violations") or "active none" not in lines:
            problems.append("%s: the host saw %s, %s; the guest said %r" % (name, rest, violations, lines))
    with open(os.path.join(inside, "sigterm.bin"), "rb") as a, open(os.path.join(outside, "write.bin"), "rb") as b:
        if a.read() != b.read():
            problems.append("sigterm: the write did not finish as a whole write does")
    print("guest run on the USB: %.0f s" % seconds)
    check(not problems, "\n".join(problems))


def main():
    try:
        if sys.argv[1] == "prepare":
            prepare(*sys.argv[2:6])
        elif "--gpio" in sys.argv[5:]:
            run_gpio(sys.argv[2], sys.argv[3], sys.argv[4])
        elif "--usb" in sys.argv[5:]:
            run_usb(sys.argv[2], sys.argv[3], sys.argv[4])
        else:
            run(sys.argv[2], sys.argv[3], sys.argv[4], "--lp" in sys.argv[5:])
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
