#!/usr/bin/env bash
# The chart on the Linux console of a QEMU guest (TCG, no KVM needed):
# Debian 12's own kernel, unpacked into the build folder with apt-get download
# and dpkg-deb -x (never installed), a busybox initramfs, the host's /usr and
# the build folder shared read-only over 9p, so the guest runs the chart just
# built. It runs on tty1 and the host looks through the monitor's screendump
# and types with sendkey:
#   - the screen equals the window's scaler fed the headless picture, at the
#     guest's 1280 x 800;
#   - Ctrl+Alt+F2 hands the screen to tty2's text, Ctrl+Alt+F1 brings the
#     chart back;
#   - Escape ends it with status 0 and tty1 draws text again;
#   - with no --display, on the console with no desktop, the chart takes the
#     screen; a second one asking for it fails with one line saying why;
#   - SIGTERM ends it by the signal, the text console back; so do Ctrl+C
#     typed, the frames of --frames run out, SIGHUP and a crash (SIGSEGV).
# Every wait is for a state to be reached (a line from the guest, a screen),
# with a generous limit for a busy machine; none is a measure of speed.
#   tests/kms_guest_check.sh BUILD_DIR [--first] [--arm64=ARM64_BUILD_DIR]
# With --arm64, the same in an arm64 guest (qemu-system-aarch64, virt,
# virtio-gpu) on Debian's arm64 kernel, running the chart cross-built there
# on the libraries of build/sysroot-arm64; BUILD_DIR still makes the
# expected picture. Ctrl+C is left out there: the chart would find SIGINT
# ignored by the guest's shell, and arm64's env to undo that is not at hand.
# With --first, a benchmark rather than a check: it prints how long the chart
# takes from its start to its first picture there, five times, emulated.
# Exit status 77 (skipped) when qemu, busybox or the kernel cannot be had.
set -uo pipefail
skip() {
  echo "skipped: $*"
  exit 77
}
build=$(realpath "${1:?usage: kms_guest_check.sh BUILD_DIR [--first] [--arm64=ARM64_BUILD_DIR]}")
first=false arch=amd64
for argument in "${@:2}"; do
  case $argument in
    --first) first=true ;;
    --arm64=*) arch=arm64 cross=$(realpath "${argument#--arm64=}") ;;
    *) echo "unknown argument $argument" >&2; exit 2 ;;
  esac
done
scaled=$build/pelmorin-scaled-picture
headless=$build/pelmorin-chart
if [[ $arch == amd64 ]]; then
  chart=$build/pelmorin-chart
  guest=$build/kms-guest
  qemu=(qemu-system-x86_64 -vga std)
  serial=ttyS0
  screen_modules="bochs"
  launcher="/usr/bin/env --default-signal=INT"
  shared=/usr  # the guest's /usr
else
  chart=$cross/pelmorin-chart
  guest=$cross/kms-guest
  qemu=(qemu-system-aarch64 -M virt -cpu cortex-a72 -device virtio-gpu-pci -device virtio-keyboard-pci)
  serial=ttyAMA0
  screen_modules="virtio_gpu virtio_input"
  launcher=""
  shared=$(realpath "$(dirname "$0")/../build/sysroot-arm64")
  [[ -e $shared/.complete ]] || skip "no build/sysroot-arm64 (cmake/toolchains/make-sysroot.sh arm64)"
fi
limit=${PELMORIN_GUEST_LIMIT:-240}  # seconds for any one state to come
width=1280 height=800  # bochs-drm's preferred mode in QEMU 7.2
moment="06-21-2026 21:30:00"

for tool in "${qemu[0]}" dpkg-deb apt-get strings convert; do
  command -v "$tool" >/dev/null || skip "no $tool here"
done
busybox=$(command -v busybox) || skip "no busybox here (busybox-static)"
host_busybox=$busybox
ldd "$busybox" >/dev/null 2>&1 && skip "$busybox is not the static one (busybox-static)"
[[ -x $chart && -x $scaled && -x $headless ]] || {
  echo "build $chart, $headless and $scaled first" >&2
  exit 2
}

# Debian's kernel, unpacked once per version.
mkdir -p "$guest"
# Another architecture's packages come through apt's own state in the build
# folder, as for the sysroots: nothing changes in dpkg.
apt_options=()
if [[ $arch != amd64 ]]; then
  state=$guest/apt
  mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/etc/preferences.d"
  [[ -e $state/status ]] || : >"$state/status"
  apt_options=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
    -o "Dir::State=$state" -o "Dir::State::status=$state/status"
    -o "Dir::Cache=$state" -o "Dir::Cache::archives=$state/archives"
    -o "Dir::Etc::preferencesparts=$state/etc/preferences.d"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
  if [[ ! -e $state/.updated ]]; then
    apt-get "${apt_options[@]}" -qq update >/dev/null 2>&1 || skip "cannot read $arch's package lists"
    touch "$state/.updated"
  fi
  if [[ ! -x $guest/busybox ]]; then
    (cd "$guest" && apt-get "${apt_options[@]}" download -q busybox-static >/dev/null 2>&1) ||
      skip "cannot download $arch's busybox-static"
    if ! dpkg-deb -x "$guest"/busybox-static_*.deb "$guest/busybox-unpacked"; then
      skip "cannot unpack busybox-static"
    fi
    mv "$guest/busybox-unpacked/bin/busybox" "$guest/busybox"
    rm -rf "$guest"/busybox-static_*.deb "$guest/busybox-unpacked"
  fi
  busybox=$guest/busybox
fi
kernel_package=$(apt-cache "${apt_options[@]}" depends "linux-image-$arch" 2>/dev/null | sed -n 's/ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -1)
[[ -n $kernel_package ]] || skip "apt knows no linux-image-$arch"
version=${kernel_package#linux-image-}
root=$guest/kernel-$version

# The modules, each after those it depends on (their .modinfo says which),
# copied into $root/modules with their order.
keep_modules() {
  local modules=$1 path name
  declare -A module_path=() loaded=()
  while IFS= read -r path; do
    name=${path##*/}
    name=${name%.ko}
    module_path[${name//-/_}]=$path
  done < <(find "$modules" -name '*.ko')
  add_module() {
    local name=${1//-/_} dep
    [[ -n ${loaded[$name]:-} ]] && return
    loaded[$name]=1
    [[ -n ${module_path[$name]:-} ]] || return 0  # built in
    for dep in $(strings -a "${module_path[$name]}" | sed -n 's/^depends=//p' | tr ',' ' '); do
      add_module "$dep"
    done
    cp "${module_path[$name]}" "$root/modules/$name.ko"
    echo "$name" >>"$root/modules/order"
  }
  for name in virtio_pci 9pnet_virtio 9p $screen_modules; do add_module "$name"; done
}

# Unpacked once per version; only the image and the modules used are kept.
if [[ ! -e $root/.kept ]]; then
  rm -rf "$root" && mkdir -p "$root/modules"
  (cd "$guest" && rm -f linux-image-*.deb && apt-get "${apt_options[@]}" download -q "$kernel_package" >/dev/null 2>&1) ||
    skip "cannot download $kernel_package"
  dpkg-deb -x "$guest"/"$kernel_package"_*.deb "$root/unpacked" || skip "cannot unpack $kernel_package"
  rm -f "$guest"/linux-image-*.deb
  [[ -r $root/unpacked/boot/vmlinuz-$version ]] || skip "$kernel_package has no kernel image"
  mv "$root/unpacked/boot/vmlinuz-$version" "$root/vmlinuz"
  keep_modules "$root/unpacked/lib/modules/$version/kernel"
  rm -rf "$root/unpacked"
  touch "$root/.kept"
fi
vmlinuz=$root/vmlinuz

work=$(mktemp -d "$guest/run.XXXXXX")
qemu_pid=""
cleanup() {
  [[ -n $qemu_pid ]] && kill "$qemu_pid" 2>/dev/null
  jobs -p | xargs -r kill 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The initramfs: busybox, the modules, and the guest's side of the checks.
initramfs=$work/initramfs
mkdir -p "$initramfs"/{bin,dev,proc,sys,tmp,modules,etc} "$initramfs/$build" "$initramfs/${chart%/*}"
cp "$busybox" "$initramfs/bin/busybox"
# UTC's zone file of its own: a sysroot has no tzdata.
mkdir -p "$initramfs/zoneinfo" && cp /usr/share/zoneinfo/UTC "$initramfs/zoneinfo/UTC"
if [[ $arch == amd64 ]]; then
  mkdir "$initramfs/usr"
  ln -s usr/lib "$initramfs/lib"
  ln -s usr/lib64 "$initramfs/lib64"
else
  # The sysroot at its own path, where its links point.
  mkdir -p "$initramfs/$shared"
  ln -s "$shared/usr" "$initramfs/usr"
  ln -s "$shared/lib" "$initramfs/lib"
fi
cp "$root"/modules/* "$initramfs/modules/"
cat >"$initramfs/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin TZ=UTC TZDIR=/zoneinfo HOME=/tmp LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
for m in \$(cat /modules/order); do insmod /modules/\$m.ko || echo "guest: no module \$m"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro usr "$( [[ $arch == amd64 ]] && echo /usr || echo "$shared")" || echo "guest: no /usr"
mount -t 9p -o trans=virtio,version=9p2000.L,ro build "${chart%/*}" || echo "guest: no build"
while [ ! -e /dev/dri/card0 ]; do sleep 0.1; done
# tty2 holds text of its own, to tell it from tty1.
printf '\033[2J\033[H' >/dev/tty2
i=0; while [ \$i -lt 12 ]; do echo '================================================================================' >/dev/tty2; i=\$((i+1)); done
stty -F /dev/$serial -echo
echo "guest: ready"
pid=""
while read -r command rest </dev/$serial; do
  case \$command in
    start)
      # Started in the background, the chart would find SIGINT ignored, and
      # keep it so: the shell's doing, undone as a login's would have it.
      eval "setsid -c $launcher $chart \$rest </dev/tty1 >/dev/tty1 2>/tmp/err &"
      pid=\$!
      echo "guest: started";;
    second)
      eval "setsid -c $chart \$rest </dev/tty3 >/dev/tty3 2>/tmp/second"
      echo "guest: second \$? \$(cat /tmp/second)";;
    wait)
      wait \$pid
      echo "guest: status \$? \$(cat /tmp/err | tr '\n' ' ')";;
    signal)
      kill -\$rest \$pid
      echo "guest: signalled";;
    text)
      printf '\033[2J\033[H' >/dev/tty1
      i=0; while [ \$i -lt 12 ]; do echo '################################################################################' >/dev/tty1; i=\$((i+1)); done
      echo "guest: text";;
    first)
      # Start to the first frame shown and the console back (--frames=1), in
      # milliseconds of the guest's clock, five times.
      times=""
      for run in 1 2 3 4 5; do
        start=\$(/usr/bin/date +%s%N)
        setsid -c /usr/bin/env "$chart" --display=kms --mute --frames=1 </dev/tty1 >/dev/tty1 2>/dev/null
        times="\$times \$(( (\$(/usr/bin/date +%s%N) - start) / 1000000 ))"
      done
      echo "guest: first\$times";;
    off) poweroff -f;;
  esac
done
EOF
chmod +x "$initramfs/init"
(cd "$initramfs" && find . | "$host_busybox" cpio -o -H newc 2>/dev/null | gzip -1 >"$work/initrd.gz") ||
  skip "cannot make the initramfs"

# The picture the chart shows at that moment, as the window's scaler makes it.
TZ=UTC "$headless" --display=headless --at="$moment" --frozen --frames=1 \
  --snapshot="$work/chart.png" || fail "the headless chart failed"
"$scaled" "$work/chart.png" "$width" "$height" "$work/expected.ppm" || fail "cannot scale the picture"

mkfifo "$work/serial.in" "$work/serial.out" "$work/monitor.in" "$work/monitor.out"
"${qemu[@]}" -accel tcg -m 512 -display none -no-reboot \
  -kernel "$vmlinuz" -initrd "$work/initrd.gz" -append "console=$serial quiet panic=-1" \
  -chardev pipe,id=serial,path="$work/serial" -serial chardev:serial \
  -chardev pipe,id=monitor,path="$work/monitor" -mon chardev=monitor,mode=readline \
  -virtfs local,path="$shared",mount_tag=usr,security_model=none,readonly=on \
  -virtfs local,path="${chart%/*}",mount_tag=build,security_model=none,readonly=on \
  >"$work/qemu.log" 2>&1 &
qemu_pid=$!
exec 3<>"$work/serial.in" 4<>"$work/monitor.in"
cat <>"$work/serial.out" >"$work/serial.log" &
cat <>"$work/monitor.out" >"$work/monitor.log" &

# Waits for a line from the guest matching the pattern, past the given line
# count of its log; the line, or nothing when it never comes.
serial_lines() { wc -l <"$work/serial.log"; }
wait_line() {
  local after=$1 pattern=$2 deadline=$((SECONDS + limit)) line
  while ((SECONDS < deadline)); do
    line=$(tail -n +"$((after + 1))" "$work/serial.log" | tr -d '\r' | grep -m1 -E "$pattern") &&
      { echo "$line"; return 0; }
    kill -0 "$qemu_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
ask() {  # ask COMMAND PATTERN: the guest's answer
  local before
  before=$(serial_lines)
  echo "$1" >&3
  wait_line "$before" "$2"
}

shots=0
screendump() {  # the screen now, in $work/shot.ppm
  shots=$((shots + 1))
  local file=$work/shot-$shots.ppm deadline=$((SECONDS + 30))
  echo "screendump $file" >&4
  while ((SECONDS < deadline)); do
    if [[ -s $file ]] && head -c 15 "$file" | grep -q "P6"; then
      local header size
      header=$(head -n 3 "$file" | tr '\n' ' ')
      read -r _ w h _ <<<"$header"
      size=$((${#header} + w * h * 3))
      if (($(stat -c %s "$file") >= size)); then
        mv "$file" "$work/shot.ppm"
        return 0
      fi
    fi
    sleep 0.1
  done
  return 1
}
# Until the screen is the chart's picture exactly; how many bytes differ
# at the last look otherwise.
wait_picture() {
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    screendump && cmp -s "$work/shot.ppm" "$work/expected.ppm" && return 0
    sleep 0.3
  done
  if [[ -e $work/shot.ppm ]]; then
    cp "$work/shot.ppm" "$guest/last-screen.ppm"
    echo "the screen differs from the scaled picture in $(cmp -l "$work/shot.ppm" "$work/expected.ppm" 2>/dev/null | wc -l) bytes (kept in $guest/last-screen.ppm)" >&2
  fi
  return 1
}
# The mean brightness of a part of the last screen, from 0 to 1.
brightness() { convert "$work/shot.ppm" -crop "$1" +repage -colorspace gray -format "%[fx:mean]" info:; }
# Until the screen shows a text console: twelve lines of text at the top
# at least as bright as the given mean (tty1's # lines about 0.1, tty2's =
# lines about 0.06), black below (the chart's picture is neither).
wait_text() {
  local least=$1 deadline=$((SECONDS + limit)) top rest
  while ((SECONDS < deadline)); do
    if screendump; then
      top=$(brightness 640x160+0+0)
      rest=$(brightness 1024x500+0+250)
      awk -v t="$top" -v l="$least" -v r="$rest" 'BEGIN { exit !(t > l && r < 0.01) }' && return 0
    fi
    sleep 0.3
  done
  cp "$work/shot.ppm" "$guest/last-screen.ppm" 2>/dev/null
  echo "no text console on the screen (top $top, below $rest; kept in $guest/last-screen.ppm)" >&2
  return 1
}

wait_line 0 "guest: ready" >/dev/null || {
  tail -20 "$work/serial.log" "$work/qemu.log" >&2
  fail "the guest did not come up"
  exit 1
}
grep -h "guest: no" "$work/serial.log" >&2

# With --first: only how long the chart takes to its first picture, emulated.
if $first; then
  echo "start to the first picture and the console back, ms (emulated, TCG):" \
    "$(ask first "guest: first" | sed 's/guest: first //')"
  echo off >&3
  exit 0
fi

# The picture moves every frame: one frame lasting minutes stands still to
# be looked at.
run_options="--mute --at='$moment' --frozen --fps=0.002"
# 1. Named: the picture, handed to tty2 and back, Escape.
ask "start --display=kms $run_options" "guest: started" >/dev/null
if wait_picture; then
  echo "ok: the console shows the window's picture"
  cp "$work/shot.ppm" "$guest/console-screen.ppm"
  echo "sendkey ctrl-alt-f2" >&4
  if wait_text 0.04; then echo "ok: Ctrl+Alt+F2 gives tty2 the screen"; else fail "Ctrl+Alt+F2 did not show tty2"; fi
  echo "sendkey ctrl-alt-f1" >&4
  if wait_picture; then echo "ok: Ctrl+Alt+F1 brings the chart back"; else fail "Ctrl+Alt+F1 did not bring the chart back"; fi
else
  fail "the console never showed the window's picture"
fi
echo "sendkey esc" >&4
status=$(ask wait "guest: status")
if [[ $status == "guest: status 0 " ]]; then echo "ok: Escape ends it with status 0"; else fail "after Escape: $status"; fi
ask text "guest: text" >/dev/null
if wait_text 0.08; then echo "ok: the console draws text again after Escape"; else fail "no text console after Escape"; fi

# 2. Chosen by itself; a second chart finds the screen taken; SIGTERM.
ask "start $run_options" "guest: started" >/dev/null
if wait_picture; then
  echo "ok: with no --display the chart takes the console's screen"
  second=$(ask "second --display=kms $run_options" "guest: second")
  if [[ $second =~ ^"guest: second 1 pelmorin-chart: cannot show on the console: /dev/dri/card0 is held by another program" ]]; then
    echo "ok: a second chart says in one line that the screen is held"
  else
    fail "a second chart: $second"
  fi
else
  fail "with no --display the console never showed the picture"
fi
ask "signal TERM" "guest: signalled" >/dev/null
status=$(ask wait "guest: status")
if [[ $status == "guest: status 143 " ]]; then echo "ok: SIGTERM ends it by the signal"; else fail "after SIGTERM: $status"; fi
ask text "guest: text" >/dev/null
if wait_text 0.08; then echo "ok: the console draws text again after SIGTERM"; else fail "no text console after SIGTERM"; fi

# 3. The other ways out: Ctrl+C on the console (SIGINT from the tty), the
# frames run out, a crash.
ways_out() {  # WHAT OPTIONS STATUS [sendkey KEY | signal NAME | none]
  local what=$1 options=$2 expected=$3 how=$4 status
  ask "start $options" "guest: started" >/dev/null
  if [[ $how != none ]]; then
    wait_picture || fail "$what: the console never showed the picture"
    case $how in
      sendkey*) echo "$how" >&4 ;;
      signal*) ask "$how" "guest: signalled" >/dev/null ;;
    esac
  fi
  status=$(ask wait "guest: status")
  if [[ $status == "guest: status $expected "* ]]; then echo "ok: $what ends it with status $expected"; else fail "$what: $status"; fi
  ask text "guest: text" >/dev/null
  if wait_text 0.08; then echo "ok: the console draws text again after $what"; else fail "no text console after $what"; fi
}
[[ $arch == amd64 ]] && ways_out "Ctrl+C" "$run_options" 130 "sendkey ctrl-c"
ways_out "--frames=30" "--display=kms --mute --frames=30" 0 none
ways_out "SIGSEGV" "$run_options" 139 "signal SEGV"
ways_out "SIGHUP" "$run_options" 129 "signal HUP"

echo off >&3
if ((failures > 0)); then
  echo "--- the guest's serial console:" >&2
  tail -40 "$work/serial.log" >&2
  exit 1
fi
echo "the console's checks passed in the guest"
